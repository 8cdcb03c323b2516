// soundgen: synthesizes the game's sounds into ASSETS/sounds/*.wav (16-bit PCM mono,
// 22050 Hz). Deterministic, so running it again rewrites the same files.
//
//   soundgen ASSETS_DIR            writes every sound
//   soundgen ASSETS_DIR NAME...    writes only those
//   soundgen --list                names and uses, one a line
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "tools/soundgen/sounds.h"

// Turns the recipe table into WAV files, either the whole table or the names given. Arguments are
// checked before a sound is made, so a wrong name or folder ends with code 2 and leaves the disk
// untouched. After that the recipes run one at a time in table order, and a failure ends with code
// 1 but keeps the files already written.
int main(int argc, char** argv) {
    using namespace soundgen;
    const std::string usage = "usage: soundgen ASSETS_DIR [NAME...] | soundgen --list\n";
    if (argc < 2) {
        std::cerr << usage;
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--list") {
        for (const Sound& s : sounds()) std::cout << s.name << "\t" << s.use << "\n";
        return 0;
    }
    if (first == "--help" || first == "-h") {
        std::cout << usage;
        return 0;
    }

    // With just a folder given the range is empty, which later means every sound. The set also
    // drops names given twice.
    std::set<std::string> wanted(argv + 2, argv + argc);
    for (const std::string& name : wanted) {
        bool known = false;
        for (const Sound& s : sounds()) known = known || s.name == name;
        if (!known) {
            std::cerr << "soundgen: no sound named \"" << name << "\" (see soundgen --list)\n";
            return 2;
        }
    }
    const std::filesystem::path dir = std::filesystem::path(first) / "sounds";
    std::error_code ec;
    // The assets folder itself must exist. Only its sounds subfolder is created, so a mistyped
    // path does not grow a new tree.
    if (!std::filesystem::is_directory(first, ec)) {
        std::cerr << "soundgen: " << first << " is not a folder (give the assets folder)\n";
        return 2;
    }
    std::filesystem::create_directories(dir, ec);

    std::uintmax_t total = 0;
    int written = 0;
    for (const Sound& s : sounds()) {
        if (!wanted.empty() && !wanted.count(s.name)) continue;
        for (const std::string& r : reservedNames())
            if (r == s.name) {
                // Both tools write into the same folder, so a recipe with one of these names would
                // overwrite the other tool's file.
                std::cerr << "soundgen: " << s.name << " belongs to make_level_assets\n";
                return 1;
            }
        const Track t = s.make();
        const auto file = dir / (s.name + ".wav");
        if (!writeWav(file, t)) return 1;
        total += std::filesystem::file_size(file, ec);
        ++written;
        std::cout << s.name << ".wav  " << double(t.size()) / kRate << " s\n";
    }
    std::cout << "soundgen: " << written << " files, " << total / 1024 << " KiB in " << dir.string()
              << "\n";
    return 0;
}
