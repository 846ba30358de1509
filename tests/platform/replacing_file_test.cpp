// Writing replaces only what is ours to replace: a regular file (through a link, its target; a dangling
// link creates its target) is replaced whole, a device or a pipe is written through, and a socket or a
// folder is refused with the reason.
#include "platform/replacing_file.h"
#include "platform/scripted.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool IsLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

TEST(ReplacingFile, ReplacesOnlyWhatIsOurs)
{
    const std::string dir = scripted::TempHome() + "/writing";
    mkdir(dir.c_str(), 0755);
    const auto file = [&](const char* name) { return dir + "/" + name; };
    std::ofstream(file("plain.txt")) << "old";
    std::ofstream(file("target.txt")) << "old";
    symlink("target.txt", file("link.txt").c_str());
    symlink("created.txt", file("dangling.txt").c_str());
    mkdir(file("folder").c_str(), 0755);

    std::string error;
    ASSERT_TRUE(WriteFileReplacing(file("plain.txt").c_str(), "new", 3, &error)) << error;
    EXPECT_EQ(Read(file("plain.txt")), "new");
    ASSERT_TRUE(WriteFileReplacing(file("link.txt").c_str(), "new", 3, &error)) << error;
    EXPECT_TRUE(IsLink(file("link.txt"))) << "the link stays a link";
    EXPECT_EQ(Read(file("target.txt")), "new");
    ASSERT_TRUE(WriteFileReplacing(file("dangling.txt").c_str(), "new", 3, &error)) << error;
    EXPECT_TRUE(IsLink(file("dangling.txt")));
    EXPECT_EQ(Read(file("created.txt")), "new") << "a dangling link creates its target";
    EXPECT_FALSE(WriteFileReplacing(file("folder").c_str(), "new", 3, &error));
    EXPECT_EQ(error, "Is a directory");

    // A FIFO is written through: a reader gets the bytes, and the FIFO stays a FIFO.
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    std::string through;
    std::thread reader([&] { through = Read(file("fifo")); });
    EXPECT_TRUE(WriteFileReplacing(file("fifo").c_str(), "piped", 5, &error)) << error;
    reader.join();
    EXPECT_EQ(through, "piped");
    struct stat st;
    ASSERT_EQ(stat(file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A character device: our own null device, where the system lets us make one (never the system's: a
    // fault here must not cost the machine its /dev/null).
    const std::string null_device = file("null");
    if (mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_TRUE(WriteFileReplacing(null_device.c_str(), "gone", 4, &error)) << error;
        ASSERT_EQ(stat(null_device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still the device";
    }

    // A socket is refused.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = file("sock");
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_FALSE(WriteFileReplacing(sock_path.c_str(), "x", 1, &error));
    EXPECT_EQ(error, "it is a socket, not a file");
    close(sock);
    ASSERT_EQ(lstat(sock_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}
