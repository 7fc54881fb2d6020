// HttpTransport over libcurl.
#pragma once

#include "core/http.h"

namespace kestro::overlay {

// Each send opens and closes its own curl handle, so no connection or cookie carries over to the
// next.
class CurlTransport final : public HttpTransport {
  public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    HttpOutcome send(const HttpRequest& request) override;
};

}  // namespace kestro::overlay
