#pragma once
// Where a file the page downloads (an exported "references.bib") is saved: the
// writer's download folder, under the name the page suggests, made safe and never
// overwriting an earlier file. WebKit refuses to overwrite and then fails without a
// word, so a second export of the same name gets "references (1).bib" instead.
#include <functional>
#include <string>

namespace kestro::desktop {

// The suggested name as a plain file name: no folders, no control characters, not
// hidden; "download" when nothing is left.
std::string safeDownloadName(const std::string& suggested);

// `dir`/`name`, or `dir`/"stem (n).ext" with the first n from 1 for which `exists`
// says no.
std::string uniqueDownloadPath(const std::string& dir, const std::string& name,
                               const std::function<bool(const std::string&)>& exists);

}  // namespace kestro::desktop
