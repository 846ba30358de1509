// The layout's pages as pictures: PNG (cairo, anti-aliased, the page font through FreeType, the resolution
// recorded) and SVG (written here: each music glyph and each character of the page font defined once as a
// path and placed with <use>), from the same walk over the records as the PDF export. Also the file
// manager's thumbnail of a document.
#pragma once

#include <string>
#include <vector>

// A PNG page has at most this many pixels (a thumbnail, which file managers make of files nobody chose to
// open, far fewer): larger pictures are refused before anything is drawn.
constexpr double kMaxPagePixels = 100e6;
constexpr double kMaxThumbnailPixels = 4e6;

struct PagePictureOptions {
    int page = 0; // 1 = the first; 0: every page, written as NAME-1.EXT, NAME-2.EXT, ...
    double dpi = 150; // pixels per inch of the page (the SVG's size says the same)
    int width = 0; // pixels across; when given it wins over dpi
    bool crop = false; // only the music: the page trimmed to its staves and symbols
    bool svg_text = false; // SVG text as <text> in the page font (to edit it), not drawn from its outlines
};

// Writes the open document's pages as PNG or SVG, by path's extension (.png, .svg), each through a
// temporary file; false with the reason in *error. written receives the files' paths.
bool ExportPagePictures(
    const std::string& path, const PagePictureOptions& options, std::vector<std::string>* written, std::string* error);
// The first page as a PNG whose larger side is size pixels.
bool WriteThumbnail(const std::string& path, int size, std::string* error);
