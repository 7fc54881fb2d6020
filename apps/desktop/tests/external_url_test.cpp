#include "external_url.h"

#include <gtest/gtest.h>

namespace kd = kestro::desktop;

namespace {

struct Case {
    const char* url;
    const char* rebuilt;  // null: refused with `error`
    const char* error = nullptr;
};

template <size_t N>
void expectRebuilt(const Case (&cases)[N]) {
    for (const auto& c : cases) {
        auto r = kd::rebuildExternalUrl(c.url);
        if (c.rebuilt) {
            ASSERT_TRUE(r.ok()) << c.url << ": " << r.error().message;
            EXPECT_EQ(r.value(), c.rebuilt) << c.url;
        } else {
            ASSERT_FALSE(r.ok()) << c.url << " -> " << r.value();
            EXPECT_EQ(r.error().message, c.error) << c.url;
        }
    }
}

const char* const kControl = "unsupported external url: it contains control characters";

}  // namespace

TEST(ExternalUrl, RebuildsWhatItAcceptsAndRefusesTheRest) {
    const Case cases[] = {
        // Web addresses come back as they were when there is nothing to change.
        {"https://kestro.ai/help?q=a+b&x=%20y#part", "https://kestro.ai/help?q=a+b&x=%20y#part", nullptr},
        {"http://127.0.0.1:8787/x", "http://127.0.0.1:8787/x", nullptr},
        {"https://Docs.Kestro.AI", "https://docs.kestro.ai", nullptr},
        {"https://[2001:db8::1]:8443/a", "https://[2001:db8::1]:8443/a", nullptr},
        // What a URL may not hold raw is percent-encoded, never passed on raw.
        {"https://kestro.ai/a b\"<c>", "https://kestro.ai/a%20b%22%3Cc%3E", nullptr},
        {"https://kestro.ai/caf\xc3\xa9?q=\xd0\xb4", "https://kestro.ai/caf%C3%A9?q=%D0%B4", nullptr},
        {"https://kestro.ai/100%", "https://kestro.ai/100%25", nullptr},
        {"https://kestro.ai/a#b#c", "https://kestro.ai/a#b%23c", nullptr},
        // The host is what a browser would take: a backslash ends it.
        {"https://evil.example\\@kestro.ai/", "https://evil.example%5C@kestro.ai/", nullptr},
        {"https://user:pw@kestro.ai/", "https://user:pw@kestro.ai/", nullptr},
        // Control characters and line breaks, raw, anywhere.
        {"https://kestro.ai/a\nb", nullptr, kControl},
        {"https://kestro.ai/\r\nSet-Cookie: x", nullptr, kControl},
        {"https://kestro.ai/\x7f", nullptr, kControl},
        {"http://kestro.ai\t.evil/", nullptr, kControl},
        // A web address needs a host.
        {"https://", nullptr, "unsupported external url: it has no host"},
        {"https:///etc/passwd", nullptr, "unsupported external url: it has no host"},
        {"http://user@/x", nullptr, "unsupported external url: it has no host"},
        {"https://kestro.ai:99999/", nullptr, "unsupported external url: its host or port is malformed"},
        {"https://kestro.ai:8x/", nullptr, "unsupported external url: its host or port is malformed"},
        {"https://kes tro.ai/", nullptr, "unsupported external url: its host or port is malformed"},
        {"https://kestro.ai%2Fevil/", nullptr, "unsupported external url: its host or port is malformed"},
        // Only these schemes, letter case as written.
        {"HTTPS://kestro.ai/", nullptr, "unsupported external url scheme"},
        {"ftp://x", nullptr, "unsupported external url scheme"},
        {"file:///etc/passwd", nullptr, "unsupported external url scheme"},
        {"javascript:alert(1)", nullptr, "unsupported external url scheme"},
        {" https://kestro.ai", nullptr, "unsupported external url scheme"},
        {"", nullptr, "unsupported external url scheme"},
    };
    expectRebuilt(cases);
}

TEST(ExternalUrl, MailKeepsAddresseesSubjectAndBodyOnly) {
    const Case cases[] = {
        {"mailto:help@kestro.ai", "mailto:help@kestro.ai"},
        {"mailto:", "mailto:"},
        {"mailto:a@x.test,b@x.test?cc=c@x.test&bcc=d@x.test&subject=Hi%20there&body=Line%0D%0ANext",
         "mailto:a@x.test,b@x.test?cc=c@x.test&bcc=d@x.test&subject=Hi%20there&body=Line%0D%0ANext"},
        // Attachments and every other field are dropped, however they are spelt.
        {"mailto:a@x.test?attach=/home/me/.ssh/id_rsa&subject=Hi", "mailto:a@x.test?subject=Hi"},
        {"mailto:a@x.test?Attachment=%2Fetc%2Fpasswd&body=b", "mailto:a@x.test?body=b"},
        {"mailto:a@x.test?%61ttach=/etc/passwd", "mailto:a@x.test"},
        {"mailto:a@x.test?X-Mailer=evil&in-reply-to=%3Cid%3E&TO=b@x.test", "mailto:a@x.test?to=b@x.test"},
        {"mailto:a@x.test?subject=a=b&&body", "mailto:a@x.test?subject=a%3Db&body="},
        {"mailto:a@x.test#frag", "mailto:a@x.test"},
        {"mailto:J%C3%BCrgen <j@x.test>?subject=\xc3\xbc",
         "mailto:J%C3%BCrgen%20%3Cj@x.test%3E?subject=%C3%BC"},
        // A line break may end the body's lines, never add a header through another field.
        {"mailto:a@x.test?subject=Hi%0D%0ABcc:%20spy@x.test", nullptr, kControl},
        {"mailto:a@x.test%0Abcc:spy@x.test", nullptr, kControl},
        {"mailto:a@x.test?body=a%00b", nullptr, kControl},
        {"mailto:a@x.test?subject=Hi\nBcc: spy@x.test", nullptr, kControl},
    };
    expectRebuilt(cases);
}
