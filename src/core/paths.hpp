// Path text rules of the host on Linux.
//
// Paths are byte strings here. They reach the page as text: the bytes read as UTF-8, every part
// that is not valid UTF-8 replaced by U+FFFD. A folder and a name join with "/" unless the
// folder text already ends with "/"; the folder's own text is never rewritten. Final name, stem,
// extension and parent follow POSIX component rules: trailing "/" and "/." are not components,
// "/" alone and a final ".." have no final name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvale::paths {

// `folder` + "/" + `name`; no "/" added when `folder` already ends with one or is empty.
std::string join(std::string_view folder, std::string_view name);

// The last component, or nullopt for "", "/", and a path whose last component is "..".
std::optional<std::string_view> final_name(std::string_view path);

// The part of the final name after its last "."; nullopt when there is no final name, no ".",
// the only "." found last is the name's first character (".mp3"), or the name is "..".
// Empty when the name ends with ".".
std::optional<std::string_view> extension(std::string_view path);

// The final name without its extension and that last "." (the whole name when there is none).
std::optional<std::string_view> stem(std::string_view path);

// The path without its final component ("" for a bare relative name); nullopt for "" and "/".
std::optional<std::string_view> parent(std::string_view path);

// The page's text of a path: invalid UTF-8 sequences become U+FFFD, one per maximal invalid
// subpart (the lossy decoding of core/text.hpp).
std::string to_text(std::string_view path_bytes);

// True when `path` contains a NUL byte: such a text names nothing on this platform.
bool has_nul(std::string_view path);

}  // namespace orvale::paths
