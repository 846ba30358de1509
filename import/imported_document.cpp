// See imported_document.h.
#include "import/imported_document.h"

#include "engrave/annotations.h"
#include "import/tab_parser.h"

#include <cstdio>

int CountNotes(const std::vector<Bar>& song)
{
    int notes = 0;
    for (const Bar& bar : song)
        for (const Cells::QuarterNote& cell : bar.notes)
            for (const auto& track : cell.note_flags)
                for (uint8_t f : track)
                    notes += (f & NOTE_PRESENT) != 0;
    return notes;
}

std::string FinishImportedDocument(Document& doc, std::vector<Bar> song, const ImportedSongInfo& info)
{
    doc.score.bars = std::move(song);
    std::string remap = RemapInvalidTracks(doc.score.bars);
    doc.settings = doc_settings;
    DocumentSettings& s = doc.settings;
    CopyString(s.title, sizeof s.title, info.title.c_str());
    CopyString(s.subtitle, sizeof s.subtitle, info.subtitle.c_str());
    CopyString(s.composer, sizeof s.composer, info.composer.c_str());
    CopyString(s.transcriber, sizeof s.transcriber, info.transcriber.c_str());
    std::snprintf(s.tempo, sizeof s.tempo, "%d", info.bpm);
    AddSongInfoAnnotations(doc.score.annotations, s);
    return remap;
}
