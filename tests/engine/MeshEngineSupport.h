// A temp data tree with every global at its start and the console up (the mesh
// manager and sockets empty before and after each test), plus small builders
// of .x text.
#pragma once

#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/EMeshSocketsMgr.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/mesh/MeshTestSupport.h"

#include <cstdio>
#include <string>

namespace meshtest {

class MeshTree : public test::AppTree {
public:
    void CopyFixture(const char* fixture, std::string_view to) {
        auto bytes = FixtureBytes(fixture);
        Write(to, std::string(bytes.begin(), bytes.end()));
    }
    bool ConsoleSaid(std::string_view text) { return Read("!console.txt").find(text) != std::string::npos; }
};

// An axis-aligned box from lo to hi as a text .x (8 shared corners, 12 triangles).
inline std::string BoxX(Vec3 lo, Vec3 hi) {
    char buf[2048];
    std::snprintf(buf, sizeof buf,
                  "xof 0303txt 0032\nMesh {\n 8;\n"
                  " %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;,\n"
                  " %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;;\n"
                  " 6;\n 4;0,3,2,1;, 4;5,6,7,4;, 4;4,7,3,0;, 4;1,2,6,5;, 4;3,7,6,2;, 4;4,0,1,5;;\n"
                  " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"box.tga\"; } } }\n"
                  "}\n",
                  lo.x, lo.y, lo.z, hi.x, lo.y, lo.z, hi.x, hi.y, lo.z, lo.x, hi.y, lo.z, lo.x, lo.y, hi.z, hi.x, lo.y,
                  hi.z, hi.x, hi.y, hi.z, lo.x, hi.y, hi.z);
    return buf;
}

// n separate triangles, triangle i using material i (n materials, the odd ones without texture).
inline std::string TrianglesX(int n) {
    std::string s = "xof 0303txt 0032\nMesh {\n " + std::to_string(n * 3) + ";\n";
    for (int i = 0; i < n; ++i) {
        float x = float(i * 3);
        s += " " + std::to_string(x) + ";0;0;, " + std::to_string(x) + ";1;0;, " + std::to_string(x + 1) + ";0;0;" +
             (i + 1 < n ? "," : ";") + "\n";
    }
    s += " " + std::to_string(n) + ";\n";
    for (int i = 0; i < n; ++i)
        s += " 3;" + std::to_string(i * 3) + "," + std::to_string(i * 3 + 1) + "," + std::to_string(i * 3 + 2) + ";" +
             (i + 1 < n ? "," : ";");
    s += "\n MeshMaterialList { " + std::to_string(n) + "; " + std::to_string(n) + ";";
    for (int i = 0; i < n; ++i) s += " " + std::to_string(i) + (i + 1 < n ? "," : ";;");
    for (int i = 0; i < n; ++i) {
        s += " Material { 0.5;0.25;1;1;; 2; 0;0;0;; 0;0;0;;";
        if (i % 2 == 0) s += " TextureFilename { \"t" + std::to_string(i) + ".tga\"; }";
        s += " }\n";
    }
    return s + " }\n}\n";
}

} // namespace meshtest
