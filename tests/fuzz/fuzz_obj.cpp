// Wavefront OBJ surface, read and then given normals and texture
// coordinates as the iso-surface would be.

#include "FuzzSupport.h"
#include "Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz_file("m.obj", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The mesh flags are class-wide: each input starts from the defaults.
    Mesh::normals_given = Mesh::per_vertex_normals = Mesh::colours_given = false;
    Mesh::texcoords_given = Mesh::face_normals = false;
    Mesh mesh;
    if (mesh.load_OBJ(qPrintable(path)))
        mesh.process(3, MESH_CENTRE, MESH_VERTEX_NORMALS, MESH_TEXCOORDS, 0);
    return 0;
}
