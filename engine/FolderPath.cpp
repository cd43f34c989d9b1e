#include "engine/FolderPath.h"

#include <cerrno>
#include <sys/stat.h>

namespace segmora {

bool FolderExists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSeparator(std::string_view path) {
    if (!path.empty() && path.back() == PathSeparator)
        path.remove_suffix(1);
    return std::string(path);
}

bool CreateFolderPath(const std::string &path, int *error) {
    if (error)
        *error = 0;
    const std::string copy = WithoutTrailingSeparator(path);
    if (copy.empty() || copy == "/")
        return false;
    const auto make = [error](const std::string &level) {
        if (FolderExists(level) || mkdir(level.c_str(), 0777) == 0 || !error || *error != 0)
            return;
        // Something that is no folder stands at this level.
        *error = errno == EEXIST ? ENOTDIR : errno;
    };
    // Every separator after the first byte closes a level that must exist
    // before the next one can be made; a leading "/" is the root.
    for (size_t k = 1; k + 1 < copy.size(); ++k) {
        if (copy[k] == PathSeparator)
            make(copy.substr(0, k));
    }
    make(copy);
    return true;
}

std::string FileExtension(std::string_view path) {
    const size_t nameStart =
        path.rfind(PathSeparator) == std::string_view::npos ? 0 : path.rfind(PathSeparator) + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart)
        return {};
    return std::string(path.substr(dot));
}

std::string FileNamePart(std::string_view path) {
    const size_t slash = path.rfind(PathSeparator);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderPartWithSeparator(std::string_view path) {
    const size_t slash = path.rfind(PathSeparator);
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FolderPart(std::string_view path) {
    const size_t slash = path.rfind(PathSeparator);
    if (slash == std::string_view::npos)
        return {};
    // Keep the separator when it is the root or follows another one ("//").
    if (slash == 0 || path[slash - 1] == PathSeparator)
        return std::string(path.substr(0, slash + 1));
    return std::string(path.substr(0, slash));
}

} // namespace segmora
