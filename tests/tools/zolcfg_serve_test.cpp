// zolcfg serve: the router in-process over a host session on a scratch configuration folder (the
// API against the command line's own answers and refusals, and each point of the server's
// security), and the built program served and asked over real HTTP.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Sends hand-built requests straight to a zolcfg::Router and compares the answers with fixed
// expectations or with what the zolcfg program prints when run on the same folder. ServeRouterTest
// holds the shared state: a scratch folder, a session on it and a router over that session, which
// the first Ask starts unless the test called Start itself. Ask builds a request that passes the
// router's checks unless Credentials says otherwise; JsonOf adds checks of status and content
// type. ServeProgramTest, built outside Windows, starts the real program, takes port and token
// from the line it prints, and talks to it over HTTP.
extern char** environ;
#endif

#include "configuration.h"
#include "file_bytes.h"
#include "program_run.h"
#include "serve_router.h"
#include "session.h"
#include "transfer.h"

namespace {

namespace fs = std::filesystem;
using zolcfg::HttpRequest;
using zolcfg::HttpResponse;
using zolcfg::Json;

const fs::path kProgram = ZOLCFG_PATH;
// Nothing listens on this port in the router tests: the number goes into RouterSettings and has to
// agree with the one in kHost and kOrigin, since the router compares a request's Host and Origin
// with it.
constexpr int kPort = 8123;
const std::string kHost = "127.0.0.1:8123";
const std::string kOrigin = "http://127.0.0.1:8123";
// 64 characters, the length the running program's token has too. One repeated letter makes near
// misses easy to build, such as 63 of them for a token cut short.
const std::string kToken(64, 'a');

// What a request carries besides its method, target and body.
struct Credentials {
  // The defaults describe a request that is let through, so a case switches off or replaces just
  // the part it is about.
  bool cookie = true;       // the token's cookie
  bool tokenHeader = true;  // X-Zolcfg-Token (sent with every method but GET and HEAD)
  bool origin = true;       // this server's Origin (likewise)
  // Ask adds these before its own headers. To send a wrong cookie, token or Origin, switch the
  // matching flag off as well, or the good value is sent beside the wrong one. A Host needs no
  // flag.
  std::vector<std::pair<std::string, std::string>> headers =
      {};  // more; a Host replaces this one's
};

struct CommandResult {
  int exit = -1;
  std::string out, err;
};

// A scratch configuration folder, a host session on it and a router over the session.
class ServeRouterTest : public ::testing::Test {
 protected:
  // The random number keeps test programs running at the same time out of each other's folders. No
  // session is opened yet, so a test can still prepare the folder with Zolcfg or choose its own
  // arguments for Start.
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("zolcfg-serve-test-" + std::to_string(random()));
    fs::create_directories(Folder());
  }
  void TearDown() override {
    // The router was built over the session, so it goes first, and the session goes before the
    // folder it works on is removed. The error code overload keeps a failed removal from throwing
    // out of the teardown.
    router_.reset();
    session_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Folder() const { return root_ / "cfg"; }

  // Starts the session, with the environment flag when `env`, and the router with `routes`.
  void Start(bool env = false, std::vector<zolcfg::ApiRoute> routes = zolcfg::ApiRoutes()) {
    zolcfg::LocationOptions location;
    location.dir = Folder().string();
    location.env = env;
    // The router is handed *session_, the object inside the optional, so the session must be in
    // place first and must not be replaced while that router is in use.
    session_.emplace(zolcfg::Resolve(location));
    router_.emplace(*session_, zolcfg::RouterSettings{kToken, kPort, "9.9.9"}, std::move(routes));
  }

  HttpResponse Ask(const std::string& method, const std::string& target,
                   const std::string& body = {}, const Credentials& credentials = {}) {
    // Starts with the defaults, without the environment flag and with the standard routes. A test
    // that needs anything else must call Start before its first request.
    if (!router_) Start();
    HttpRequest request{method, target, {}, body};
    bool hostGiven = false;
    for (const auto& [name, value] : credentials.headers) {
      request.headers.emplace(name, value);
      // The name is matched exactly as "Host". A case can send an empty Host or two of them,
      // because any entry of that name keeps the usual one from being added.
      hostGiven = hostGiven || name == "Host";
    }
    if (!hostGiven) request.headers.emplace("Host", kHost);
    // Another cookie stands in front of the token's, so each request sent with the default
    // credentials also shows that the token is found among several cookies.
    if (credentials.cookie) request.headers.emplace("Cookie", "theme=dark; zolcfg-token=" + kToken);
    if (method != "GET" && method != "HEAD") {
      if (credentials.tokenHeader) request.headers.emplace("X-Zolcfg-Token", kToken);
      if (credentials.origin) request.headers.emplace("Origin", kOrigin);
    }
    return router_->Answer(request);
  }

  // The answer's JSON, after checking its status.
  Json JsonOf(const std::string& method, const std::string& target, const std::string& body = {},
              int status = 200) {
    const HttpResponse response = Ask(method, target, body);
    EXPECT_EQ(response.status, status) << method << " " << target << ": " << response.body;
    EXPECT_EQ(response.contentType, zolcfg::kJsonType);
    // With exceptions off, a body that is not JSON gives a discarded value, so the test reports a
    // failed comparison and is not ended by a parse error. Deletions answer 204 and are sent
    // through Ask instead.
    return Json::parse(response.body, nullptr, false);
  }

  // zolcfg --dir cfg ARGUMENTS..., while the session is open as another host would be.
  CommandResult Zolcfg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {kProgram.string(), "--dir", Folder().string()});
    CommandResult result;
    // The two output files lie in root_, beside the configuration folder and not in it. Every run
    // uses the same two names, so they are read back before returning, and two runs must not
    // overlap.
    result.exit = zol::test::RunProgram(arguments, {}, root_ / "out", root_ / "err");
    result.out = zol::test::ReadBytes(root_ / "out");
    result.err = zol::test::ReadBytes(root_ / "err");
    return result;
  }

  // The one line the command line prints for the refusal, without "zolcfg: " and the line end.
  std::string RefusalLine(std::vector<std::string> arguments) {
    const CommandResult result = Zolcfg(std::move(arguments));
    EXPECT_NE(result.exit, 0) << result.out;
    const std::string prefix = "zolcfg: ";
    // A message without the prefix is returned whole, so that the caller's comparison fails and
    // shows it. Otherwise prefix and line end are cut: "zolcfg: no" and its line end are 11
    // characters, and 11 - 8 - 1 leaves the 2 of "no".
    if (result.err.rfind(prefix, 0) != 0 || result.err.empty()) return result.err;
    return result.err.substr(prefix.size(), result.err.size() - prefix.size() - 1);
  }

  fs::path root_;
  std::optional<zolcfg::Session> session_;
  std::optional<zolcfg::Router> router_;
};

// Every read of the API answers what `zolcfg --json` prints for the same command.
TEST_F(ServeRouterTest, ReadsAnswerTheCommandLinesJson) {
  // Made by the program before any request, so the session opens on a folder that already holds
  // the store. The cases below ask for it by name, hence the ASSERT.
  ASSERT_EQ(Zolcfg({"create", "store", "Measurements", "--type", "CSV", "--parameter", "p"}).exit,
            0);
  struct Case {
    std::string target;
    std::vector<std::string> command;
  };
  // Some targets spell a name in another letter case than it was stored with (csv, measurements),
  // so the table also covers matching that ignores case, on both sides.
  const Case cases[] = {
      {"/api/storetypes", {"list", "storetypes"}},
      {"/api/storetypes/csv", {"show", "storetype", "csv"}},
      {"/api/storetypes/CSV/filters", {"list", "filters", "CSV"}},
      {"/api/storetypes/CSV/attributes/defaultfilefilter",
       {"get", "storetype", "CSV", "defaultfilefilter"}},
      {"/api/storetypes/CSV/filters/tab/attributes/description",
       {"get", "filter", "CSV", "tab", "description"}},
      {"/api/stores", {"list", "stores"}},
      {"/api/stores/Measurements", {"show", "store", "Measurements"}},
      {"/api/stores/measurements/attributes/storetype",
       {"get", "store", "measurements", "storetype"}},
      {"/api/manager", {"show", "manager"}},
      {"/api/manager/attributes/storetypes", {"get", "manager", "storetypes"}},
      {"/api/export", {"export"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = c.command;
    command.insert(command.begin(), "--json");
    const CommandResult printed = Zolcfg(command);
    ASSERT_EQ(printed.exit, 0) << printed.err;
    // Both sides are parsed before they are compared, so differences in spacing or line breaks
    // between the two outputs do not count.
    EXPECT_EQ(JsonOf("GET", c.target), Json::parse(printed.out)) << c.target;
  }

  const Json facts = JsonOf("GET", "/api/session");
  EXPECT_EQ(facts["token"], kToken);
  EXPECT_EQ(facts["env"], false);
  EXPECT_EQ(facts["version"], "9.9.9");
  EXPECT_EQ(fs::path(facts["storetypesfile"].get<std::string>()), Folder() / "sources.ini");

  const HttpResponse icon = Ask("GET", "/api/storetypes/CSV/icon");
  EXPECT_EQ(icon.status, 200);
  EXPECT_EQ(icon.contentType, "image/x-icon");
  // The "-" sends the icon to standard output, so the two are compared byte for byte.
  EXPECT_EQ(icon.body, Zolcfg({"icon", "CSV", "-"}).out);
}

// Each refusal is the command line's: the same line, with the status the kind of refusal gets.
TEST_F(ServeRouterTest, RefusalsCarryTheCommandLinesLine) {
  struct Case {
    std::string method, target, body;
    int status;
    std::vector<std::string> command;  // that refuses the same way
  };
  // None of these may change the configuration: each case is refused twice, first by the router
  // and then by the program, on the same folder. A case that succeeded in the first step would
  // alter what the second one meets.
  const Case cases[] = {
      {"GET", "/api/storetypes/nope", "", 404, {"show", "storetype", "nope"}},
      {"GET", "/api/stores/nope/attributes/name", "", 404, {"get", "store", "nope", "name"}},
      {"GET",
       "/api/storetypes/CSV/attributes/nosuch",
       "",
       404,
       {"get", "storetype", "CSV", "nosuch"}},
      {"GET",
       "/api/storetypes/CSV/filters/xyz/attributes/description",
       "",
       404,
       {"get", "filter", "CSV", "xyz", "description"}},
      {"GET", "/api/storetypes/TabularText/icon", "", 404, {"icon", "TabularText", "-"}},
      {"DELETE", "/api/storetypes/CSV", "", 422, {"delete", "storetype", "CSV"}},
      {"POST",
       "/api/storetypes/CSV/filters",
       R"({"extension": "q", "description": "Q"})",
       422,
       {"create", "filter", "CSV", "q", "Q"}},
      {"PUT",
       "/api/manager/attributes/version",
       R"({"value": "2"})",
       422,
       {"set", "manager", "version", "2"}},
      {"PUT",
       "/api/storetypes/CSV/attributes/refcount",
       R"({"value": "many"})",
       400,
       {"set", "storetype", "CSV", "refcount", "many"}},
      {"POST",
       "/api/stores",
       R"({"name": "S", "storetype": "nope"})",
       404,
       {"create", "store", "S", "--type", "nope"}},
  };
  for (const Case& c : cases) {
    const Json answer = JsonOf(c.method, c.target, c.body, c.status);
    EXPECT_EQ(answer["error"]["line"], RefusalLine(c.command)) << c.method << " " << c.target;
  }
  const Json refused = JsonOf("DELETE", "/api/storetypes/CSV", "", 422)["error"];
  EXPECT_EQ(refused["status"], "ErrNotAllowed");
  EXPECT_EQ(refused["wayout"], "deleting store types needs --env");
  EXPECT_EQ(refused["what"], "deleting store type \"CSV\" was refused");
}

TEST_F(ServeRouterTest, MalformedRequestsAreRefusedWithWhatIsWrong) {
  struct Case {
    std::string method, target, body;
    int status;
    // Matched as a substring, so a case gives just the words that tell its refusal from others
    // with the same status. Many of them share 400, and the status alone would not show which
    // check refused.
    std::string line;  // part of the error's line
  };
  const Case cases[] = {
      {"GET", "/api/nothing", "", 404, "no path"},
      {"GET", "/missing.js", "", 404, "no file \"missing.js\""},
      {"PATCH", "/api/stores", "{}", 405, "takes GET, POST"},
      {"POST", "/api/storetypes/CSV/attributes/alias", "{}", 405, "takes GET, PUT"},
      {"POST", "/", "", 405, "takes GET, HEAD"},
      {"POST", "/api/stores", "{\"name\": ", 400, "the body is not JSON"},
      {"POST", "/api/stores", std::string(100, '[') + std::string(100, ']'), 400, "deeper than"},
      {"POST", "/api/stores", "[1]", 400, "the body must be a JSON object"},
      {"POST", "/api/stores", "", 400, "the body must be a JSON object"},
      {"POST", "/api/stores", R"({"name": 5, "storetype": "CSV"})", 400,
       "the body's \"name\" must be a text"},
      {"POST", "/api/stores", R"({"storetype": "CSV"})", 400, "the body has no \"name\""},
      {"PUT", "/api/storetypes/CSV/attributes/alias", R"({"value": null})", 400, "no \"value\""},
      {"POST", "/api/storetypes/CSV/filters", R"({"extension": "x", "description": "X",
         "userdefined": "yes"})",
       400, "\"userdefined\" must be true or false"},
      {"POST", "/api/import?dryrun=maybe", "{}", 400, "dryrun takes 1 or 0"},
      {"GET", "/api/storetypes/%zz", "", 400, "two hex digits"},
      {"GET", "/api/storetypes/%ff", "", 400, "not UTF-8"},
  };
  for (const Case& c : cases) {
    const Json answer = JsonOf(c.method, c.target, c.body, c.status);
    EXPECT_NE(answer["error"]["line"].get<std::string>().find(c.line), std::string::npos)
        << c.method << " " << c.target << ": " << answer.dump();
  }
  // Looks at the last header of a refusal, so it checks both that refusals carry the policy and
  // that it is added last. A header appended after it would fail this line.
  EXPECT_EQ(Ask("PATCH", "/api/stores", "{}").headers.back(),
            (std::pair<std::string, std::string>{"Referrer-Policy", "no-referrer"}));
}

// A store created, changed, renamed and deleted; a store type's attribute written and renamed.
TEST_F(ServeRouterTest, ChangesRunTheCommandsAndAnswerTheResult) {
  const Json created = JsonOf("POST", "/api/stores",
                              R"({"name": "Run 1", "storetype": "csv", "parameter": "<a/>"})", 201);
  EXPECT_EQ(created["name"], "Run 1");
  // Sent as "csv" and answered as "CSV": the store refers to the store type by that type's own
  // spelling, not by the one in the request.
  EXPECT_EQ(created["storetype"], "CSV");
  EXPECT_EQ(JsonOf("PUT", "/api/stores/Run%201/attributes/parameter", R"({"value": "<b/>"})"),
            "<b/>");
  EXPECT_EQ(JsonOf("POST", "/api/stores/run%201/rename", R"({"name": "Run 2"})")["name"], "Run 2");
  // A separate program reads the value while the session is still open, which shows that the
  // change has reached the files and not just the session's memory. The same holds for the other
  // Zolcfg checks in this test.
  EXPECT_EQ(Zolcfg({"get", "store", "Run 2", "parameter"}).out, "<b/>\n");
  EXPECT_EQ(Ask("DELETE", "/api/stores/Run%202").status, 204);
  // With the last store gone the listing is its heading line alone.
  EXPECT_EQ(Zolcfg({"list", "stores"}).out, "NAME  STORETYPE  PARAMETER\n");

  EXPECT_EQ(JsonOf("PUT", "/api/storetypes/CSV/attributes/alias", R"({"value": "Tables"})"),
            "Tables");
  EXPECT_EQ(Zolcfg({"get", "storetype", "CSV", "alias"}).out, "Tables\n");
  // Renamed through its name attribute, it answers under the new name.
  EXPECT_EQ(JsonOf("PUT", "/api/storetypes/CSV/attributes/name", R"({"value": "Tabular"})"),
            "Tabular");
  // From here on the path has to use the new name. The filter is set by its extension, but the
  // answer is the filter as an object. In the next check an empty text clears the relation, and
  // the answer is null, which is what Json() stands for.
  EXPECT_EQ(JsonOf("PUT", "/api/storetypes/Tabular/attributes/defaultfilefilter",
                   R"({"value": "tab"})")["extension"],
            "tab");
  EXPECT_EQ(
      JsonOf("PUT", "/api/storetypes/Tabular/attributes/defaultfilefilter", R"({"value": ""})"),
      Json());
}

TEST_F(ServeRouterTest, StoreTypesAndFiltersAreCreatedAndDeletedWithTheEnvironmentFlag) {
  // Has to come before the first request, since Ask would otherwise start a session without the
  // flag, and deleting a store type would then be refused with 422.
  Start(true);
  const Json created = JsonOf("POST", "/api/storetypes",
                              R"({"name": "Mine", "plugin": "zlpCsv.dll",
                                  "attributes": {"alias": "My tables", "refcount": "2"}})",
                              201);
  EXPECT_EQ(created["name"], "Mine");
  EXPECT_EQ(created["alias"], "My tables");
  // Attribute values are sent as texts, here "2", but the answer gives this one as a number.
  EXPECT_EQ(created["refcount"], 2);
  const Json filters =
      JsonOf("POST", "/api/storetypes/Mine/filters",
             R"({"extension": "mt", "description": "Mine", "userdefined": true})", 201);
  // Creating a filter answers the store type's list of filters, with the new one at its end. The
  // true sent for "userdefined" comes back as the text "1".
  EXPECT_EQ(filters.back(), (Json{{"storetype", "Mine"},
                                  {"description", "Mine"},
                                  {"extension", "mt"},
                                  {"userdefined", "1"}}));
  // The description narrows the choice: the extension mt matches but "Other" does not, so nothing
  // is deleted and the filter is still there for the next line.
  EXPECT_EQ(Ask("DELETE", "/api/storetypes/Mine/filters/mt?description=Other").status, 404);
  EXPECT_EQ(Ask("DELETE", "/api/storetypes/Mine/filters/mt?description=Mine").status, 204);
  EXPECT_EQ(Ask("DELETE", "/api/storetypes/Mine").status, 204);
  EXPECT_EQ(Ask("GET", "/api/storetypes/Mine").status, 404);
  EXPECT_TRUE(JsonOf("POST", "/api/storetypes", R"({"name": "Bad", "plugin": "x", "attributes":
      {"alias": 1}})",
                     400)["error"]["line"] == "the body's attribute \"alias\" must be a text");
}

TEST_F(ServeRouterTest, ImportPreviewsWithoutWritingAndImportsWithItsSteps) {
  Json document = JsonOf("GET", "/api/export");
  // The entry is picked by position, and its name is read from the document further down, so the
  // test does not depend on which store type stands second.
  document["storetypes"][1]["description"] = "Imported";
  // Read after the export, so that whatever opening the session wrote to the file is already in
  // these bytes, and a difference later can only come from the preview.
  const std::string before = zol::test::ReadBytes(Folder() / "sources.ini");
  const Json preview = JsonOf("POST", "/api/import?dryrun=1", document.dump());
  // One description was changed in an otherwise untouched export, so exactly one step is due. The
  // ASSERT guards the index in the next line.
  ASSERT_EQ(preview["steps"].size(), 1u) << preview.dump();
  EXPECT_EQ(preview["steps"][0]["to"], "Imported");
  EXPECT_EQ(zol::test::ReadBytes(Folder() / "sources.ini"), before);

  // The real import reports the same steps as the preview, which also needs the preview to have
  // left the old description in place.
  EXPECT_EQ(JsonOf("POST", "/api/import", document.dump())["steps"], preview["steps"]);
  EXPECT_EQ(Zolcfg({"get", "storetype", document["storetypes"][1]["name"].get<std::string>(),
                    "description"})
                .out,
            "Imported\n");

  // This body is valid JSON and an object, so it passes the checks that answer 400. It fails as a
  // configuration, which gives 422 and a list of problems, each with a pointer to the place in the
  // document.
  const Json refused = JsonOf("POST", "/api/import", R"({"storetypes": 5})", 422)["error"];
  ASSERT_EQ(refused["problems"].size(), 1u) << refused.dump();
  EXPECT_EQ(refused["problems"][0]["pointer"], "/storetypes");
  EXPECT_NE(refused["line"].get<std::string>().find("\"the request body\" is not a configuration"),
            std::string::npos);
}

// The server's security, point by point: who may ask, and what a change needs.
TEST_F(ServeRouterTest, OnlyThisServersPageWithItsTokenIsAnswered) {
  using Header = std::pair<std::string, std::string>;
  struct Case {
    const char* what;
    std::string method, target;
    Credentials credentials;
    // For a change, 404 is the sign of being let through: no store "x" exists, so the request got
    // past the checks to the command, and nothing is written. A Host or Origin that does not fit
    // gives 403, a missing or wrong token 401.
    int status;
  };
  const std::string cookieFor = "zolcfg-token=";
  // The near misses are chosen to trip loose matching. A comparison that stopped at the shorter
  // text would accept 63 of the 64 letters, and a plain search for "zolcfg-token=" would find it
  // inside "xzolcfg-token=".
  const Case cases[] = {
      {"this server's page", "GET", "/api/storetypes", {}, 200},
      {"a foreign Host",
       "GET",
       "/api/storetypes",
       {.headers = {Header{"Host", "evil.example:8123"}}},
       403},
      {"another port",
       "GET",
       "/api/storetypes",
       {.headers = {Header{"Host", "127.0.0.1:80"}}},
       403},
      {"localhost", "GET", "/api/storetypes", {.headers = {Header{"Host", "localhost:8123"}}}, 200},
      {"the IPv6 loopback",
       "GET",
       "/api/storetypes",
       {.headers = {Header{"Host", "[::1]:8123"}}},
       200},
      {"two Hosts",
       "GET",
       "/api/storetypes",
       {.headers = {Header{"Host", kHost}, Header{"Host", "evil:1"}}},
       403},
      {"no Host", "GET", "/api/storetypes", {.headers = {Header{"Host", ""}}}, 403},
      {"no cookie", "GET", "/api/storetypes", {.cookie = false}, 401},
      {"a wrong cookie",
       "GET",
       "/api/storetypes",
       {.cookie = false, .headers = {Header{"Cookie", cookieFor + std::string(64, 'b')}}},
       401},
      {"a cookie with the token cut short",
       "GET",
       "/api/storetypes",
       {.cookie = false, .headers = {Header{"Cookie", cookieFor + std::string(63, 'a')}}},
       401},
      {"the token in a cookie of another name",
       "GET",
       "/api/storetypes",
       {.cookie = false, .headers = {Header{"Cookie", "xzolcfg-token=" + kToken}}},
       401},
      {"the token in the query of a read",
       "GET",
       "/api/storetypes?token=" + kToken,
       {.cookie = false},
       200},
      {"a wrong token in the query", "GET", "/api/storetypes?token=abc", {.cookie = false}, 401},
      {"the page without the token", "GET", "/", {.cookie = false}, 401},
      {"the event stream without the token", "GET", "/api/events", {.cookie = false}, 401},
      {"a change", "PUT", "/api/stores/x/attributes/parameter", {}, 404},
      {"a change without the token header",
       "PUT",
       "/api/stores/x/attributes/parameter",
       {.tokenHeader = false},
       401},
      {"a change with a wrong token header",
       "PUT",
       "/api/stores/x/attributes/parameter",
       {.tokenHeader = false, .headers = {Header{"X-Zolcfg-Token", "abc"}}},
       401},
      {"a change with the token in the query only",
       "POST",
       "/api/stores?token=" + kToken,
       {.cookie = false, .tokenHeader = false},
       401},
      {"a change without the cookie",
       "PUT",
       "/api/stores/x/attributes/parameter",
       {.cookie = false},
       401},
      {"a change from a foreign origin",
       "PUT",
       "/api/stores/x/attributes/parameter",
       {.origin = false, .headers = {Header{"Origin", "http://evil.example"}}},
       403},
      {"a change from an opaque origin",
       "PUT",
       "/api/stores/x/attributes/parameter",
       {.origin = false, .headers = {Header{"Origin", "null"}}},
       403},
      {"a change from the origin of another loopback name",
       "PUT",
       "/api/stores/x/attributes/parameter",
       {.origin = false, .headers = {Header{"Origin", "http://localhost:8123"}}},
       403},
      {"a change without an Origin",
       "PUT",
       "/api/stores/x/attributes/parameter",
       {.origin = false},
       404},
  };
  for (const Case& c : cases) {
    // The same body goes with every method, reads included. It matters just for the changes, which
    // need a "value" to get as far as looking for the store.
    const HttpResponse response = Ask(c.method, c.target, R"({"value": "v"})", c.credentials);
    EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
    // A refusal must not be marked as an event stream, or the connection could be held open for
    // someone who was turned away.
    EXPECT_FALSE(response.eventStream && c.status != 200) << c.what;
  }
  EXPECT_TRUE(Ask("GET", "/api/events").eventStream);
  // One byte over the limit. The body is nothing but spaces, which would otherwise be answered
  // with 400, so 413 shows that the size is checked before the content.
  EXPECT_EQ(Ask("POST", "/api/stores", std::string(zolcfg::kMaxBodyBytes + 1, ' ')).status, 413);
}

TEST_F(ServeRouterTest, ThePrintedAddressSetsTheCookieAndThePageIsServed) {
  // Opening the address with the right token answers with a redirect to "/" that carries the
  // cookie, so the token does not stay in the page's address and later requests are recognised by
  // the cookie.
  const HttpResponse entered = Ask("GET", "/?token=" + kToken, {}, {.cookie = false});
  EXPECT_EQ(entered.status, 303);
  // Answers the first header of that name, compared exactly, or an empty text when there is none,
  // so a missing header shows up as a failed comparison.
  const auto header = [&](const HttpResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers)
      if (key == name) return value;
    return std::string();
  };
  EXPECT_EQ(header(entered, "Location"), "/");
  EXPECT_EQ(header(entered, "Set-Cookie"),
            "zolcfg-token=" + kToken + "; HttpOnly; SameSite=Strict; Path=/");
  EXPECT_EQ(Ask("GET", "/?token=" + std::string(64, 'b'), {}, {.cookie = false}).status, 401);

  const HttpResponse page = Ask("GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  // The expected page is read from the source tree while the test runs, so editing the page needs
  // no change here.
  EXPECT_EQ(page.body,
            zol::test::ReadBytes(fs::path(ZOLCFG_SOURCE_DIR) / "tools/zolcfg/web/index.html"));
  EXPECT_EQ(Ask("HEAD", "/index.html").status, 200);
}

// Names holding "../", as they are or percent-encoded, are names: the driver finds nothing of
// that name, or keeps it as a name, and no file outside the configuration is read or written.
TEST_F(ServeRouterTest, NamesHoldingParentFoldersAreOnlyNames) {
  for (const std::string target :
       {"/api/storetypes/..%2F..%2Fetc%2Fpasswd", "/api/storetypes/%2e%2e%2f%2e%2e%2fsources.ini",
        "/api/storetypes/..%2fcfg%2fsources.ini/icon", "/api/stores/%2E%2E%2Fkvrods.ini",
        "/api/storetypes/CSV/filters/..%2f..%2fx/attributes/description"}) {
    EXPECT_EQ(Ask("GET", target).status, 404) << target;
  }
  // Outside /api a path names a file of the page, so the parent folders are tried there too,
  // encoded and as they are. The second target names a file that does exist in the source tree and
  // must still not be found.
  EXPECT_EQ(Ask("GET", "/..%2F..%2Fetc%2Fpasswd").status, 404);
  EXPECT_EQ(Ask("GET", "/../tools/zolcfg/web/index.html").status, 404);
  EXPECT_EQ(Ask("GET", "/api/storetypes/CSV/attributes/..%2F..%2Fname").status, 404);

  const Json created =
      JsonOf("POST", "/api/stores", R"({"name": "../../escaped", "storetype": "CSV"})", 201);
  EXPECT_EQ(created["name"], "../../escaped");
  EXPECT_EQ(JsonOf("GET", "/api/stores/%2e%2e%2f%2e%2e%2fescaped")["name"], "../../escaped");
  EXPECT_EQ(Ask("DELETE", "/api/stores/..%2F..%2Fescaped").status, 204);
  // The files' locks beside them are the INI engine's, named by the files.
  std::vector<std::string> files;
  // Walks the whole scratch folder, not just cfg, to catch a file written one level up. Zolcfg
  // would leave its "out" and "err" there, so this test must not call it before this point.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
    if (!entry.path().filename().string().starts_with("."))
      files.push_back(fs::relative(entry.path(), root_).generic_string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"cfg", "cfg/kvrods.ini", "cfg/sources.ini"}));
}

// A handler that throws, after it has written through the driver: the write is discarded, the
// answer is a 500 with the error object, and the next request finds the driver object whole.
TEST_F(ServeRouterTest, AHandlerThatThrowsLeavesTheDriverForTheNextRequest) {
  std::vector<zolcfg::ApiRoute> routes = zolcfg::ApiRoutes();
  // The added route sits behind the standard ones and gets its body already parsed: the JSON text
  // "other" picks the exception that is not a std::exception, and any other body picks the
  // runtime_error.
  routes.push_back(
      {"POST", {"api", "failing"}, [](zolcfg::ApiCall& call) -> HttpResponse {
         zolcfg::Set(call.context, {zolcfg::Entity::StoreType, "CSV", {}}, "alias", "Half done");
         if (call.body == "other") throw 42;
         throw std::runtime_error("the handler broke");
       }});
  Start(false, std::move(routes));
  // Taken before the failures, so the checks below compare with the real earlier value. It is
  // looked up twice afterwards, through the session and by a separate program, to show that "Half
  // done" stayed in neither.
  const Json alias = JsonOf("GET", "/api/storetypes/CSV/attributes/alias");
  const Json failed = JsonOf("POST", "/api/failing", "{}", 500)["error"];
  EXPECT_EQ(failed["line"], "the request failed: the handler broke");
  // A thrown number carries no message, so the line is the general one without a reason after it.
  EXPECT_EQ(JsonOf("POST", "/api/failing", R"("other")", 500)["error"]["line"],
            "the request failed");
  EXPECT_EQ(JsonOf("GET", "/api/storetypes/CSV/attributes/alias"), alias);
  EXPECT_EQ(Zolcfg({"get", "storetype", "CSV", "alias"}).out, alias.get<std::string>() + "\n");
  EXPECT_EQ(JsonOf("PUT", "/api/storetypes/CSV/attributes/alias", R"({"value": "Done"})"), "Done");
  EXPECT_EQ(Zolcfg({"get", "storetype", "CSV", "alias"}).out, "Done\n");
}

// Requests from several threads at once are answered one at a time, each whole.
TEST_F(ServeRouterTest, ConcurrentRequestsAreAnsweredOneAtATime) {
#ifdef _WIN32
  // Under Wine on a two-core machine one write of 80 was seen refused: Wine's file replacement
  // under load, not the router's order, which the POSIX run holds.
  GTEST_SKIP() << "flaky under Wine on two cores";
#endif
  // Must happen before the threads start: Ask creates a missing session and router itself, and
  // four threads doing that at once would race on the two optionals. After this the threads just
  // read router_.
  Start();
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const std::string value = "t" + std::to_string(t) + "-" + std::to_string(i);
        const HttpResponse set =
            Ask("PUT", "/api/storetypes/CSV/attributes/alias", Json{{"value", value}}.dump());
        // Values differ by thread and round, such as "t2-7", so an answer that shows another
        // thread's write counts as wrong. The status is tested first, which keeps an error answer
        // from being parsed.
        if (set.status != 200 || Json::parse(set.body) != value) ++wrong;
        if (Ask("GET", "/api/storetypes").status != 200) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

#ifndef _WIN32

// The built program: served on a free port, asked over HTTP, told of another program's change
// through the event stream, and stopped by SIGTERM.
class ServeProgramTest : public ServeRouterTest {
 protected:
  void TearDown() override {
    // Reached with a live program when a test ended early, before Stop. Waiting for it after the
    // kill leaves no zombie and makes sure it is gone before the folder is removed.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ServeRouterTest::TearDown();
  }

  // Starts `zolcfg --dir cfg serve --port 0` and answers the line it prints first.
  std::string Serve() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end. The read end is closed in the
    // child, which leaves this process as its sole holder.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> arguments = {kProgram.string(), "--dir",  Folder().string(),
                                          "serve",           "--port", "0"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which therefore must not change or go
    // away before the spawn. The list has to end with a null pointer.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Returns an error number and does not set errno. It is looked at after the clean-up, so the
    // file actions and the write end are released either way. The child gets this process's
    // environment.
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Needed for the loop below: as long as this process held a write end, a program that died
    // without printing would not show as the end of the stream, and the read would wait for its
    // full 20 seconds.
    close(pipeEnds[1]);
    if (error != 0) throw std::runtime_error("zolcfg serve could not be started");
    std::string line;
    // The line is read byte by byte up to its line end. Reading also stops at the end of the
    // stream or after 20 seconds without output, and then whatever has arrived is returned, so the
    // caller has to check the text.
    pollfd readable{pipeEnds[0], POLLIN, 0};
    char c = 0;
    while (poll(&readable, 1, 20'000) == 1 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipeEnds[0]);
    return line;
  }

  // Sends SIGTERM and answers the exit code (-1: not a normal exit).
  int Stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once waited for, the number may be given to another process, so TearDown must not find it
    // here and kill that one.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
};

TEST_F(ServeProgramTest, ServesOverHttpPushesChangesAndStopsOnSigterm) {
  const std::string address = Serve();
  const std::string prefix = "http://127.0.0.1:";
  ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
  const std::size_t colon = address.find('/', prefix.size());
  const int port = std::stoi(address.substr(prefix.size(), colon - prefix.size()));
  const std::string token = address.substr(address.find("?token=") + 7);
  EXPECT_EQ(token.size(), 64u);
  // Puts the line together again from its parts, so that anything extra in it, before or after the
  // token, is noticed.
  EXPECT_EQ(address, prefix + std::to_string(port) + "/?token=" + token);

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(20, 0);
  // The client does not follow redirects by itself, so the 303 is seen here. It keeps no cookies
  // either, which is why the cookie is passed by hand below and the request without it gets 401.
  const httplib::Result entered = client.Get("/?token=" + token);
  ASSERT_TRUE(entered) << httplib::to_string(entered.error());
  EXPECT_EQ(entered->status, 303);
  const httplib::Headers cookie = {{"Cookie", "zolcfg-token=" + token}};
  const httplib::Result listed = client.Get("/api/storetypes", cookie);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(Json::parse(listed->body).size(), 5u);
  EXPECT_EQ(client.Get("/api/storetypes")->status, 401);

  httplib::Headers change = cookie;
  // No Origin is sent, which the router accepts for a change as long as both the cookie and this
  // header carry the token.
  change.emplace("X-Zolcfg-Token", token);
  const httplib::Result set = client.Put("/api/storetypes/CSV/attributes/alias", change,
                                         R"({"value": "Over HTTP"})", "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200) << set->body;
  EXPECT_EQ(Zolcfg({"get", "storetype", "CSV", "alias"}).out, "Over HTTP\n");
  // The library's own limit answers before the body is read.
  const httplib::Result tooLarge = client.Post(
      "/api/import", change, std::string(zolcfg::kMaxBodyBytes + 1, ' '), "application/json");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  EXPECT_TRUE(Json::parse(tooLarge->body, nullptr, false).contains("error")) << tooLarge->body;

  // The stream tells of another program's change. It opens once the watcher has seen this
  // server's own writes above (it looks twice a second), so that what it tells is the other's.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // Set by the listener when the first bytes arrive. The change below waits for it, because an
  // event sent before the stream was open would be missed.
  std::atomic<bool> open{false};
  // Written by the listener alone and read here after the join, so it needs no lock.
  std::string events;
  std::thread listener([&] {
    httplib::Client streamClient("127.0.0.1", port);
    streamClient.set_read_timeout(20, 0);
    streamClient.Get("/api/events", cookie, [&](const char* data, std::size_t length) {
      events.append(data, length);
      open = true;
      // An event ends with a blank line and may arrive in several pieces, so the whole text is
      // searched each time. Returning false once the event is complete breaks off the request,
      // which lets the thread end.
      const std::size_t event = events.find("event: changed");
      return event == std::string::npos || events.find("\n\n", event) == std::string::npos;
    });
  });
  while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(Zolcfg({"set", "storetype", "CSV", "description", "Changed elsewhere"}).exit, 0);
  listener.join();
  EXPECT_NE(events.find("event: changed\ndata: {\"files\":[\"storetypes\""), std::string::npos)
      << events;

  // An exit code of 0 means the program handled the signal and ended by itself; being killed by it
  // would give -1.
  EXPECT_EQ(Stop(), 0);
}

#else

// Bears the same suite and test name as the POSIX test, so that it is listed as skipped on
// Windows. It is a plain TEST because the fixture class is not defined there.
TEST(ServeProgramTest, ServesOverHttpPushesChangesAndStopsOnSigterm) {
  GTEST_SKIP() << "the server is stopped with SIGTERM, which Windows does not have";
}

#endif

}  // namespace
