// Mesh shapes as .x text, shared by the tests and the benchmarks.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace test {

// A textured sphere of rings x segments quads with normals, as text.
inline std::string SphereX(int rings, int segments) {
    std::string s = "xof 0303txt 0032\nMesh {\n";
    // One more ring and one more column than there are quads: the column at g == segments repeats
    // the positions of g == 0 but needs u = 1 instead of 0. For 2 rings and 4 segments that is 3 *
    // 5 = 15 vertices for 8 faces.
    int n = (rings + 1) * (segments + 1);
    s += std::to_string(n) + ";\n";
    char buf[128];
    std::string normals, uvs;
    for (int r = 0; r <= rings; ++r)
        for (int g = 0; g <= segments; ++g) {
            // th runs from the +Y pole to the -Y pole; both counts must be at least 1, as they
            // divide here.
            float th = 3.14159265f * float(r) / float(rings), ph = 6.2831853f * float(g) / float(segments);
            float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            // The last entry closes its list with ";;", the others go on with ";,".
            bool last = r == rings && g == segments;
            std::snprintf(buf, sizeof buf, "%f;%f;%f;%s\n", 100 * x, 100 * y, 100 * z, last ? ";" : ",");
            s += buf;
            std::snprintf(buf, sizeof buf, "%f;%f;%f;%s\n", x, y, z, last ? ";" : ",");
            normals += buf;
            std::snprintf(buf, sizeof buf, "%f;%f;%s\n", float(g) / float(segments), float(r) / float(rings), last ? ";" : ",");
            uvs += buf;
        }
    std::string faces;
    int count = rings * segments;
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g) {
            // With 4 segments, r = 1 and g = 2 give a = 7, b = 12 and the face 7,8,13,12, in order
            // round the quad.
            int a = r * (segments + 1) + g, b = a + segments + 1;
            bool last = r == rings - 1 && g == segments - 1;
            std::snprintf(buf, sizeof buf, "4;%d,%d,%d,%d;%s\n", a, a + 1, b + 1, b, last ? ";" : ",");
            faces += buf;
        }
    s += std::to_string(count) + ";\n" + faces;
    // Normals were written in vertex order, so the same face list indexes them.
    s += "MeshNormals {\n" + std::to_string(n) + ";\n" + normals + std::to_string(count) + ";\n" + faces + "}\n";
    s += "MeshTextureCoords {\n" + std::to_string(n) + ";\n" + uvs + "}\n";
    s += "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"rock.tga\"; } } }\n}\n";
    return s;
}

} // namespace test
