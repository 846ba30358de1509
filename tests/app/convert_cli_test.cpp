// ludra-convert's command line: exit statuses and messages.
#include "score/document.h"
#include "score/settings.h"
#include "score/undo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ConvertRun {
    int status;
    std::string output; // stdout and stderr together
};

ConvertRun Convert(const std::string& args)
{
    const std::string command = std::string("'") + LUDRA_CONVERT + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ConvertRun run { -1, "" };
    if (!pipe) return run;
    std::array<char, 512> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        run.output.append(buf.data(), n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

} // namespace

TEST(ConvertCli, ExitStatusAndMessages)
{
    const std::string missing = std::string(LUDRA_BINARY_DIR) + "/no-such-file.txt";
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        { "--version", 0, std::string("ludra-convert ") + LUDRA_VERSION },
        { "--help", 0, "usage: ludra-convert INPUT OUTPUT" },
        { "", 2, "expected an input and an output file" },
        { "a.txt", 2, "expected an input and an output file" },
        { "a.txt b.pdf c.wav", 2, "expected an input and an output file" },
        { "--frobnicate a.txt b.pdf", 2, "unknown option --frobnicate" },
        { "a.doc b.pdf", 2, "use a .txt, .tab or .drx file" },
        { "a.txt b.png", 2, "use a .drx, .pdf or .wav file" },
        { "'" + missing + "' out.pdf", 1, "cannot open" },
    };
    for (const Case& c : cases) {
        const ConvertRun run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
        if (c.status == 2) {
            EXPECT_EQ(run.output.find("usage:"), run.output.find('\n') + 1) << "one-line message, then usage";
        }
    }
}

TEST(ConvertCli, DocumentsAreCheckedRewrittenAndSummarised)
{
    SetDefaultPrefs();
    bars.assign(2, MakeEmptyBar(4));
    bars[1].notes[0].note_flags[Codes::Kick][0] = NOTE_PRESENT;
    const std::string dir = LUDRA_BINARY_DIR;
    const std::string in = dir + "/cli-in.drx", out = dir + "/cli-out.drx", bad = dir + "/cli-bad.drx";
    ASSERT_TRUE(WriteDrxFile(in.c_str(), nullptr));
    std::vector<uint8_t> bytes = SerializeDrx();
    WaitForSaveUndoDataThread();
    bytes.push_back(0);
    std::ofstream(bad, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));

    ConvertRun run = Convert("'" + in + "' '" + out + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream a(in, std::ios::binary), b(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));

    run = Convert("--info '" + in + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"bar_count\": 2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"notes\": {\"Kick\": 1}"), std::string::npos) << run.output;

    for (const std::string& args : { "'" + bad + "' '" + out + "'", "--info '" + bad + "'" }) {
        run = Convert(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.output.find("the score is damaged"), std::string::npos) << run.output;
    }
    EXPECT_EQ(Convert("--info").status, 2);
}
