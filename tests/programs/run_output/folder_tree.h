// Helpers of the output set's tests: a fresh folder per test, files read and written whole, a
// folder's entries as a map.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace redtrace::testing_files {

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;

// A fresh folder for the running test.
inline fs::path test_dir()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(testing::TempDir()) /
                   (std::string("redtrace_run_output_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_text(const fs::path& path)
{
    bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

inline void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry under `dir`: a file's bytes, "<dir>" for a folder, "-> TARGET" for a link,
// "<fifo>" for a FIFO.
inline std::map<std::string, std::string> tree(const fs::path& dir)
{
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        std::string name = e.path().lexically_relative(dir).string();  // relative() would follow links
        if (e.is_symlink()) {
            found[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            found[name] = "<dir>";
        } else if (e.is_fifo()) {
            found[name] = "<fifo>";
        } else {
            found[name] = read_text(e.path());
        }
    }
    return found;
}

}  // namespace redtrace::testing_files
