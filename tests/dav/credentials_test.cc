// Where the user and password for a server come from, in order.

#include <gtest/gtest.h>

#include "dav/dav_collection.h"
#include "support/temp_dir.h"

namespace kivo {
namespace {

class AnsweringPrompt : public PasswordPrompt {
 public:
  explicit AnsweringPrompt(const char* answer) : answer_(answer) {}
  std::optional<std::string> AskPassword(const std::string&, const std::string&) override {
    if (answer_ == nullptr) return std::nullopt;
    return answer_;
  }

 private:
  const char* answer_;
};

struct CredentialCase {
  const char* name;
  const char* url;
  const char* user;          // --user
  const char* env_password;  // KIVO_PASSWORD, or null
  const char* netrc;
  const char* prompt;  // the prompt's answer; null declines
  bool has_prompt;
  const char* expect;  // "user:password", or "!" and the error kind's name
};

const CredentialCase kCases[] = {
    {"EnvironmentBeforeNetrc", "https://dav.test/b/", "alice", "envpw",
     "machine dav.test login alice password netpw", nullptr, false, "alice:envpw"},
    {"NetrcByHostAndLoginSkippingMacros", "https://DAV.test:8443/b/", "alice", nullptr,
     "macdef init\nmachine dav.test login alice password macro\n\n"
     "machine dav.test login bob password b\nmachine Dav.Test login alice password \"a b\\\"c\"",
     nullptr, false, "alice:a b\"c"},
    {"DefaultNetrcEntryNamesTheUser", "https://dav.test/b/", "", nullptr,
     "machine other.test login a password b\ndefault login carol password cpw", nullptr, false,
     "carol:cpw"},
    {"UrlUserThenPrompt", "https://dave@dav.test/b/", "", nullptr, "", "typed", true, "dave:typed"},
    {"NoPasswordAnywhere", "https://dav.test/b/", "frank", nullptr,
     "machine dav.test login other password x", nullptr, false, "!unauthorized"},
    {"PromptDeclined", "https://dav.test/b/", "gina", nullptr, "", nullptr, true, "!unauthorized"},
    {"PasswordInUrlRefused", "https://hal:secret@dav.test/b/", "", nullptr, "", nullptr, false,
     "!bad-target"},
};

class CredentialSourcesOrder : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(CredentialSourcesOrder, FirstSourceThatKnowsWins) {
  const CredentialCase& c = GetParam();
  TempDir dir;
  WriteText(dir / "netrc", c.netrc);
  AnsweringPrompt prompt(c.prompt);
  CredentialSources sources;
  if (c.env_password) sources.env_password = c.env_password;
  sources.netrc = dir / "netrc";
  sources.prompt = c.has_prompt ? &prompt : nullptr;

  auto opened = OpenDavCollection(c.url, CollectionKind::kContacts, c.user, {}, sources);
  std::string got("!");
  if (!opened) got.append(DavErrorKindName(opened.error().kind));
  if (opened) {
    const HttpOptions& options = opened.value()->client().options();
    got = options.user + ":" + options.password;
    EXPECT_EQ(opened.value()->target().find('@'), std::string::npos);
  } else {
    EXPECT_EQ(opened.error().Text().find("secret"), std::string::npos);
  }
  EXPECT_EQ(got, c.expect);
}

INSTANTIATE_TEST_SUITE_P(Sources, CredentialSourcesOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivo
