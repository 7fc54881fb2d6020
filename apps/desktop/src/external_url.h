#pragma once
// The text handed to the system's URL handler. A page's URL is never passed on as
// it came: it is taken apart, checked and written again, so that what the browser or
// mail program receives is exactly what was checked.
#include <kestro/native/result.h>

#include <string>
#include <string_view>

namespace kestro::desktop {

// Accepts "https://", "http://" (letter case as written, with a host) and "mailto:";
// refuses control characters anywhere. Bytes a URL may not hold raw (spaces,
// non-ASCII) are percent-encoded. A mailto URL keeps only its addressees and the
// fields to, cc, bcc, subject and body: fields such as "attach" make some mail
// programs attach local files.
native::Result<std::string> rebuildExternalUrl(std::string_view text);

}  // namespace kestro::desktop
