#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The outcome of a file operation: the files are the user's data, so a failure is always
// reported to the caller with a reason a person can read.
struct FileResult {
    bool ok = true;
    std::string error; // set when !ok, e.g. "no permission to write /etc/hosts"

    static FileResult success() { return {}; }
    static FileResult failure(std::string why) { return {false, std::move(why)}; }
};

// Replaces the content of `path` with `data` so that a crash never leaves it empty or cut:
// a temporary file in the same directory is written, flushed to disk and renamed over the old
// one, keeping its permission bits and owner. A symbolic link is kept and the file it points
// to is replaced. Where that cannot be done (the directory is not writable, the file is a
// mount point, the owner cannot be kept) the file is rewritten in place, after calling
// `beforeInPlace` (which can make a backup first).
FileResult replaceFile(const std::filesystem::path& path, std::string_view data,
                       const std::function<void()>& beforeInPlace = {});

// Reads a whole file; nothing (with `error` set) when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         std::string* error = nullptr);

// The meaning of the system's copy command: when `to` is an existing directory the copy is
// a file named like `from` inside it. The copy replaces its target as replaceFile does.
FileResult copyFileTo(const std::filesystem::path& from, const std::filesystem::path& to);

// "no permission to write PATH" and the like, from an errno value.
std::string describeError(int error, const std::string& action, const std::filesystem::path& path);
