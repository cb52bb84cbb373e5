#include <GL/gl.h>

#include "IsoSurface.h"
#include "Mesh.h"

// Immediate mode: one normal and one vertex per corner, every frame. The
// positions' y and z are exchanged (the iso-surface's b runs along the
// volume's z); the normals' are not.
void Mesh::draw(int mode) const
{
    if (vertex_count == 0)
        return;
    glBegin(GLenum(mode));
    for (const Face& face : faces)
        for (int c = 0; c < 3; ++c) {
            const Vector& n = normals[std::size_t(face.index[c])];
            const Vector& p = *face.vertex[c];
            glNormal3f(n.x, n.y, n.z);
            glVertex3f(p.x, p.z, p.y);
        }
    glEnd();
}

void Mesh::draw_normals()
{
    glBegin(GL_LINES);
    for (const Face& face : faces) {
        glColor3f(1, 0, 0);
        for (int c = 0; c < 3; ++c) {
            Vector& n = normals[std::size_t(face.index[c])];
            n.normalize();
            const Vector& p = *face.vertex[c];
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(p.x + 0.125f * n.x, p.y + 0.125f * n.y, p.z + 0.125f * n.z);
        }
    }
    glEnd();
}

void IsoSurface::draw(int) const
{
    mesh.draw(GL_TRIANGLES);
}
