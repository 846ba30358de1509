// The PDF writer (PoDoFo) lives in the module libludra-pdf.so (platform/modules.h): a PDF built in memory,
// a page at a time, each page drawn through a PageCanvas. Music symbols are form objects made once per
// document from the glyph outlines; text uses the page font embedded as a subset.
#pragma once

#include <cstddef>
#include <string>

class PageCanvas;

struct PdfDocumentInfo {
    const unsigned char* const* outlines; // the music glyphs' outlines, by glyph
    int glyph_count;
    const char* title; // empty: not written
    const char* subject;
    const char* author;
    const char* creator;
    const char* font_path; // the page font, TrueType
    std::string (*showable)(const char* text); // text as the font's encoding can show it
};

struct PdfCalls {
    static constexpr int kAbi = 1;
    int abi;
    // A new document; null with the reason.
    void* (*open)(const PdfDocumentInfo& info, std::string* error);
    // A new page and the canvas that draws it, until end_page; a failure is kept for finish.
    PageCanvas* (*begin_page)(void* pdf);
    void (*end_page)(void* pdf);
    // The whole file in *data (valid until close); false with the first failure's reason.
    bool (*finish)(void* pdf, const char** data, size_t* size, std::string* error);
    void (*close)(void* pdf);
};

const PdfCalls* PdfModule(std::string* why);
