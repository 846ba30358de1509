// Compiling the glyph meshes into OpenGL display lists, once at start-up with the context current.
#include "engrave/codes.h"

#include "data/glyph_data.h"

#include <glad/gl.h>

#include <cstring>

// Reads a mesh blob: a 16-byte box, a fan count at byte 16, then for each fan a 4-byte vertex
// count and that many x, y float pairs. Each fan becomes one triangle fan in a new display list.
static GLuint CompileMesh(const unsigned char* mesh)
{
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    int32_t fans;
    std::memcpy(&fans, mesh + 16, 4);
    const unsigned char* p = mesh + 20;
    for (int32_t f = 0; f < fans; f++) {
        int32_t count;
        std::memcpy(&count, p, 4);
        p += 4;
        glBegin(GL_TRIANGLE_FAN);
        for (int32_t v = 0; v < count; v++, p += 8) {
            float xy[2];
            std::memcpy(xy, p, 8);
            glVertex2f(xy[0], xy[1]);
        }
        glEnd();
    }
    glEndList();
    return list;
}

void Codes::CreateGlyph(const unsigned char* mesh, const unsigned char* lq_mesh, Glyph& glyph) const
{
    // The box's 16 bytes are copied into the fields from x_min on, so the field layout must match
    // the blob's start.
    std::memcpy(&glyph.x_min, mesh, 16);
    glyph.list = CompileMesh(mesh);
    glyph.lq_list = CompileMesh(lq_mesh);
}

void Codes::Init()
{
    // LoadGlyphs sizes both tables before their lists are stored.
    LoadGlyphs();
    for (int i = 0; i < kNumMusicGlyphs; i++)
        CreateGlyph(music_glyph_meshes[i][0], music_glyph_meshes[i][1], glyphs[i]);
    for (int i = 0; i < kNumCharGlyphs; i++)
        CreateGlyph(char_glyph_meshes[i][0], char_glyph_meshes[i][1], char_glyphs[i]);
}
