#include "support/test_images.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "vips/vips_runtime.h"

extern char** environ;

namespace lumograph::testing {

std::optional<Bytes> encodedImage(const std::string& suffix, int width, int height, const Bytes& exif) {
    if (!vips::vipsStarted()) return std::nullopt;
    VipsImage* made = nullptr;
    if (vips_black(&made, width, height, "bands", 3, nullptr) != 0) return std::nullopt;
    vips::ImagePtr black(made);
    if (vips_linear1(black.get(), &made, 1.0, 128.0, "uchar", TRUE, nullptr) != 0) return std::nullopt;
    vips::ImagePtr grey(made);
    if (!exif.empty()) vips_image_set_blob_copy(grey.get(), VIPS_META_EXIF_NAME, exif.data(), exif.size());
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_image_write_to_buffer(grey.get(), suffix.c_str(), &buffer, &length, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return bytes;
}

Bytes heicFixture() { return readFile(LUMOGRAPH_SOURCE_DIR "/core/tests/metadata/fixtures/grey-40x30.heic"); }

bool heicEncodingAllowed() {
#if defined(__SANITIZE_ADDRESS__)
    std::ifstream suppressions(LUMOGRAPH_SOURCE_DIR "/tests/lsan.supp");
    for (std::string line; std::getline(suppressions, line);) {
        if (line.starts_with("leak:libx265")) return true;
    }
    return false;
#else
    return true;
#endif
}

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumograph-metadata-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

Bytes readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> runProgram(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                if (errno == EINTR) continue;
                break;
            }
            output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(pipeEnds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

nlohmann::json exiftoolTags(const std::filesystem::path& file, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"exiftool", "-j", "-n", "-G1", "-a"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(file.string());
    std::optional<std::string> output = runProgram(arguments);
    if (!output) return nullptr;
    nlohmann::json parsed = nlohmann::json::parse(*output, nullptr, false);
    if (!parsed.is_array() || parsed.empty()) return nullptr;
    return parsed[0];
}

}  // namespace lumograph::testing
