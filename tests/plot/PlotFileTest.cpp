// The picture's file: put in place whole, with the permissions a file gets,
// through links to their targets, and special files written in place, never
// replaced.
#include "PlotFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

class PlotFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("veltrix-plot-file-" + std::to_string(getpid()));
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }
  static int Put(const fs::path& path, const std::string& bytes) {
    TPlotFile file(path.string());
    if (const int error = file.Open()) return error;
    return file.Write(bytes.data(), bytes.size());
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()));
  }
  fs::path Folder;
};

TEST_F(PlotFileTest, ReplacesARegularFileWholeKeepingItsPermissions) {
  const fs::path path = Folder / "p.png";
  ASSERT_EQ(Put(path, "first"), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0666 & ~mask));
  fs::permissions(path, static_cast<fs::perms>(0640));
  ASSERT_EQ(Put(path, "second"), 0);
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0640));
  // Through a link, the target is replaced and the link stays.
  const fs::path link = Folder / "link.svg";
  fs::create_symlink(path, link);
  ASSERT_EQ(Put(link, "third"), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(path), "third");
  EXPECT_EQ(Entries(), 2u);  // no temporary file stays
  // One that is abandoned leaves nothing, and the earlier file as it was.
  {
    TPlotFile file(path.string());
    ASSERT_EQ(file.Open(), 0);
    EXPECT_EQ(Entries(), 3u);
  }
  EXPECT_EQ(Entries(), 2u);
  EXPECT_EQ(Read(path), "third");
  EXPECT_EQ(Put(Folder / "no" / "such.png", "x"), ENOENT);
  EXPECT_EQ(Put(Folder, "x"), EISDIR);
}

TEST_F(PlotFileTest, WritesIntoSpecialFilesWithoutReplacingThem) {
  const fs::path fifo = Folder / "fifo.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Read(fifo); });
  EXPECT_EQ(Put(fifo, "through the pipe"), 0);
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A link to a FIFO or a device: the link and what it points to stay.
  const fs::path device = Folder / "null.svg";
  fs::create_symlink("/dev/null", device);
  EXPECT_EQ(Put(device, "gone"), 0);
  EXPECT_TRUE(fs::is_symlink(device));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(Entries(), 2u);
}

}  // namespace
}  // namespace veltrix
