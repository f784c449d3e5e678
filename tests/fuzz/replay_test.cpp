// Every stored input of the fuzz targets, the seed corpus and the inputs that once broke a
// property, run again through its target in the normal test suite.

#include "fuzz_target.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt480::fuzz {

// The exception unwinds out of the running target to the replay loop below, which records it
// against the input's file name and goes on with the next input.
void Fail(const char *file, int line, const char *what)
{
    throw std::logic_error(std::string(file) + ":" + std::to_string(line) +
                           ": property broken: " + what);
}

namespace {

namespace fs = std::filesystem;

struct Stored
{
    const char *name; // the folder under corpus/ and regressions/
    Entry target;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Stored.
void PrintTo(const Stored &stored, std::ostream *os)
{
    *os << stored.name;
}

class ReplayTest : public ::testing::TestWithParam<Stored>
{
};

std::vector<fs::path> InputsOf(const char *name)
{
    std::vector<fs::path> files;
    for (const char *folder : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(VT480_FUZZ_INPUTS) / folder / name;
        // A target may lack either folder; only finding no input in both fails the test.
        if (!fs::is_directory(dir))
            continue;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting keeps runs repeatable, which matters as
    // SettingsTarget carries one static control from input to input.
    std::sort(files.begin(), files.end());
    return files;
}

TEST_P(ReplayTest, StoredInputsKeepEveryProperty)
{
    const std::vector<fs::path> files = InputsOf(GetParam().name);
    // Without this check a misspelt folder name would pass, as the loop would run zero times.
    EXPECT_FALSE(files.empty()) << "no stored inputs for " << GetParam().name;
    for (const fs::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        // An empty file gives size 0 and possibly a null pointer, so each target must check the
        // size before reading.
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        try {
            GetParam().target(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        } catch (const std::logic_error &broken) {
            ADD_FAILURE() << file.filename().string() << ": " << broken.what();
        }
    }
}

// The folder name also becomes the test name's suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Targets, ReplayTest,
    ::testing::Values(Stored{"decode", DecodeTarget}, Stored{"numeric", NumericTarget},
                      Stored{"settings", SettingsTarget}, Stored{"sim_request", SimRequestTarget},
                      Stored{"console", ConsoleTarget}, Stored{"mbap", MbapTarget},
                      Stored{"network_device", NetworkDeviceTarget}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vt480::fuzz

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
