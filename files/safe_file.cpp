#include "files/safe_file.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <random>
#include <system_error>

#include "model/errors.h"

namespace varkon {
namespace {

namespace fs = std::filesystem;

// The texts users know from the toolkit for the common cases, the system's own
// wording for the rest.
std::string system_reason(int error) {
    switch (error) {
    case ENOENT: return "File not found";
    case EACCES:
    case EPERM: return "File access denied";
    default: return std::generic_category().message(error);
    }
}

// A file that cannot be created in `folder`: a missing folder is named as
// such, since "File not found" would send the user looking for the file.
[[noreturn]] void throw_cannot_create(int error, const fs::path& folder, const std::string& file_name) {
    std::error_code ec;
    if ((error == ENOENT || error == ENOTDIR) && !fs::is_directory(folder, ec)) {
        const char* what = fs::exists(folder, ec) ? " is not a folder, " : " does not exist, ";
        throw FileError("Folder not found: " + folder.string() + what + file_name + " not written");
    }
    throw_system_error(error, file_name);
}

// Writes into an existing file that is not a regular one (a device, a pipe):
// it cannot be replaced, and a partial write cannot destroy it either.
void write_in_place(const fs::path& target, const std::string& file_name, const std::string& content) {
    errno = 0;
    FilePtr out(std::fopen(target.c_str(), "wb"));
    if (!out) throw_system_error(errno != 0 ? errno : EACCES, file_name);
    errno = 0;
    if (std::fwrite(content.data(), 1, content.size(), out.get()) != content.size() ||
        std::fclose(out.release()) != 0)
        throw_system_error(errno != 0 ? errno : EIO, file_name);
}

}  // namespace

[[noreturn]] void throw_system_error(int error, const std::string& file_name) {
    throw FileError(system_reason(error) + ": " + file_name);
}

PartWriter::PartWriter(const std::string& file_name) : file_name_(file_name) {
    errno = 0;
    out_.reset(std::fopen(file_name.c_str(), "wb"));
    if (!out_) {
        const fs::path target(file_name);
        throw_cannot_create(errno != 0 ? errno : EACCES, target.has_parent_path() ? target.parent_path() : fs::path("."),
                            file_name);
    }
    // Unbuffered, so that a part reaches the system in one write, never split across two.
    std::setvbuf(out_.get(), nullptr, _IONBF, 0);
}

void PartWriter::write(const std::string& part) {
    errno = 0;
    if (std::fwrite(part.data(), 1, part.size(), out_.get()) != part.size()) fail(errno != 0 ? errno : EIO);
    whole_size_ += part.size();
}

void PartWriter::close() {
    errno = 0;
    if (std::fclose(out_.release()) != 0) throw_system_error(errno != 0 ? errno : EIO, file_name_);
}

void PartWriter::fail(int error) {
    out_.reset();
    std::error_code ignored;  // a device or a pipe has nothing to cut back
    fs::resize_file(file_name_, whole_size_, ignored);
    throw_system_error(error, file_name_);
}

void write_file_safely(const std::string& file_name, const std::string& content) {
    fs::path target(file_name);
    std::error_code ec;
    // Saving through a link replaces the file it points to, not the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    const fs::file_status old_status = fs::status(target, ec);
    const bool exists = fs::exists(old_status);
    if (exists && !fs::is_regular_file(old_status) && !fs::is_directory(old_status)) {
        write_in_place(target, file_name, content);
        return;
    }
    if (exists) {
        // The old file must itself be writable: a read-only file stays read-only.
        errno = 0;
        FilePtr probe(std::fopen(target.c_str(), "ab"));
        if (!probe) throw_system_error(errno != 0 ? errno : EACCES, file_name);
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device seed;
    std::mt19937_64 random(seed());
    fs::path temporary;
    FilePtr out;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        char suffix[24];
        const auto end = std::to_chars(suffix, suffix + sizeof suffix, random(), 16).ptr;
        // A shortened name keeps the temporary inside the file-name length limit.
        std::string name = ".";
        name.append(target.filename().string(), 0, 32);
        name.push_back('.');
        name.append(suffix, end);
        name.append(".tmp");
        temporary = folder / name;
        errno = 0;
        out.reset(std::fopen(temporary.c_str(), "wbx"));
        if (!out && errno != EEXIST) throw_cannot_create(errno != 0 ? errno : EACCES, folder, file_name);
    }
    if (!out) throw_system_error(EEXIST, file_name);

    const auto discard = [&](int error) {
        out.reset();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw_system_error(error, file_name);
    };
    errno = 0;
    if (std::fwrite(content.data(), 1, content.size(), out.get()) != content.size() ||
        std::fflush(out.get()) != 0)
        discard(errno != 0 ? errno : EIO);
    errno = 0;
    if (std::fclose(out.release()) != 0) discard(errno != 0 ? errno : EIO);
    if (exists) {
        fs::permissions(temporary, old_status.permissions(), ec);
        if (ec) discard(ec.value());
    }
    fs::rename(temporary, target, ec);
    if (ec) discard(ec.value());
}

}  // namespace varkon
