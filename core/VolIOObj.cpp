/*
 * Saves the mesh at the front of meshes as OBJ, refusing a volume without voxels or one whose grid
 * is a single slice deep.
 */
#include <cstdio>

#include <QFile>

#include "Mesh.h"
#include "VolIO.h"

// Writes the renderer's first surface. False when nothing was written.
bool VolIO::save_OBJ(const QString& path)
{
    if (!volume || !volume->has_voxels()
        || (volume->texwidth != 0 && volume->texheight != 0 && volume->texdepth == 1))
        return false;

    std::printf("Saving OBJ surface... \n");
    QString name = path;
    // A name whose fourth-last character is a dot keeps its own extension.
    if (name.length() < 4 || name.at(name.length() - 4) != QLatin1Char('.'))
        name += QStringLiteral(".obj");

    bool written = false;
    if (meshes && !meshes->empty())
        written = meshes->front().save_OBJ(QFile::encodeName(name).constData());
    std::printf("\n");
    return written;
}
