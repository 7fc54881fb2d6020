// HttpTransport over libcurl: http and https only, no signals, bodies sent as given.
#pragma once

#include "kestro/native/http.h"

namespace kestro::native {

class CurlTransport final : public HttpTransport {
  public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    Result<HttpResponse> send(const HttpRequest& request) override;
};

}  // namespace kestro::native
