/*
 * Sends requests through a client whose outer handler adds the session's bearer token, and checks
 * what the loopback server received. When an answer is 401, the handler refreshes the session and
 * sends the request a second time; the tests count requests and refreshes to show that it stops
 * there and that concurrent callers share one refresh. The last test takes the other route to a
 * token, where the remaining lifetime decides on a refresh before anything is sent.
 */
#include <chrono>
#include <vector>

#include "AuthSessionFixture.h"
#include "client_core/auth/AuthHeaderHandler.h"
#include "client_core/auth/AuthSessionExtensions.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

class AuthHeaderHandlerTest : public AuthSessionFixture {
protected:
    void SetUp() override {
        AuthSessionFixture::SetUp();
        // From here on the route answers 401 to a request without a bearer token that the server
        // still accepts.
        auth.Protect("*", "/api/sync");
    }

    // The API client's chain: the header handler outside, the primary handler inside.
    HttpClient ApiClient() {
        auto handler = std::make_shared<AuthHeaderHandler>(session);
        handler->SetInnerHandler(ApiHttpHandler::Create());
        HttpClient http(handler);
        http.SetBaseAddress(QUrl(server.BaseUrl()));
        http.SetDefaultHeader("Accept", "application/json");
        return http;
    }

    static HttpRequest Post() {
        HttpRequest request = HttpRequest::Make("POST", "/api/sync");
        request.Body = QByteArray(R"({"items":[]})");
        request.Headers.Set("Content-Type", "application/json; charset=utf-8");
        request.Headers.Set("X-Trace", "a");
        request.Headers.Add("X-Trace", "b");
        return request;
    }
};

// Client and request come by value, so the coroutine owns them while it is suspended; the tests
// pass temporaries that are gone before the answer arrives.
QCoro::Task<int> StatusOf(HttpClient http, HttpRequest request) {
    auto send = http.SendAsync(std::move(request));
    const HttpResponse response = co_await send;
    co_return response.StatusCode;
}

TEST_F(AuthHeaderHandlerTest, SendsACopyWithTheBearerTokenAndEveryHeaderAndBody) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    EXPECT_EQ(RunTask(StatusOf(ApiClient(), Post())), 200);
    const auto sent = server.RequestsTo("/api/sync");
    ASSERT_EQ(sent.size(), 1u);
    // No refresh took place, so the session's present token is still the one that was sent.
    EXPECT_EQ(sent[0].Header("Authorization"),
              QByteArray("Bearer ") + QByteArray::fromStdString(*session->AccessToken()));
    EXPECT_EQ(sent[0].Body, QByteArray(R"({"items":[]})"));
    EXPECT_EQ(sent[0].Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(sent[0].Header("Accept"), QByteArray("application/json"));
}

TEST_F(AuthHeaderHandlerTest, An401RefreshesOnceAndResendsTheSameRequestWithTheNewToken) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    const auto oldToken = session->AccessToken();
    // The session is not told, so it still holds the old token and learns of the expiry from the
    // 401.
    auth.ExpireAccessTokens();
    EXPECT_EQ(RunTask(StatusOf(ApiClient(), Post())), 200);
    EXPECT_EQ(auth.RefreshCalls(), 1);
    const auto sent = server.RequestsTo("/api/sync");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Header("Authorization"), QByteArray("Bearer ") + QByteArray::fromStdString(*oldToken));
    EXPECT_EQ(sent[1].Header("Authorization"),
              QByteArray("Bearer ") + QByteArray::fromStdString(*session->AccessToken()));
    EXPECT_NE(session->AccessToken(), oldToken);
    // The body has to survive the first attempt to be sent again; a request that had given it away
    // would arrive empty here.
    EXPECT_EQ(sent[1].Body, sent[0].Body);
    EXPECT_EQ(sent[1].Header("Content-Type"), sent[0].Header("Content-Type"));
}

TEST_F(AuthHeaderHandlerTest, TenConcurrent401sShareOneRefresh) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    auth.ExpireAccessTokens();
    // The refresh stays on the wire while every request meets its 401.
    auth.SetRefreshDelay(300ms);
    const HttpClient http = ApiClient();
    std::vector<QCoro::Task<int>> calls;
    for (int i = 0; i < 10; ++i) {
        // Tasks start when called, so all ten requests are under way before the first is waited
        // for. Running one task turns the event loop for the others too.
        calls.push_back(StatusOf(http, HttpRequest::Make("GET", "/api/sync?since=0")));
    }
    for (auto& call : calls) {
        EXPECT_EQ(RunTask(std::move(call)), 200);
    }
    EXPECT_EQ(auth.RefreshCalls(), 1);
    // Ten refused first attempts and ten repeats.
    EXPECT_EQ(server.RequestsTo("/api/sync").size(), 20u);
    EXPECT_EQ(changes, 2);  // the sign-in and the one refresh
}

TEST_F(AuthHeaderHandlerTest, ASecond401IsReturnedWithoutAThirdAttempt) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    // This route refuses even a fresh token, while the refresh route keeps working. The handler
    // therefore gets a good refresh and still a second 401.
    server.Route("*", "/api/sync").Respond(ScriptedResponse::WithStatus(401));
    EXPECT_EQ(RunTask(StatusOf(ApiClient(), Post())), 401);
    EXPECT_EQ(server.RequestsTo("/api/sync").size(), 2u);
    EXPECT_EQ(auth.RefreshCalls(), 1);
    // The refresh went through, so the session is valid and a route that goes on refusing must not
    // sign the user out.
    EXPECT_TRUE(session->IsSignedIn());
}

TEST_F(AuthHeaderHandlerTest, ARefusedRefreshReturnsThe401AndEndsTheSession) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    auth.ExpireAccessTokens();
    auth.RevokeRefreshTokens();
    EXPECT_EQ(RunTask(StatusOf(ApiClient(), Post())), 401);
    // With the refresh refused there is no new token to try, so the first 401 is passed on without
    // a repeat.
    EXPECT_EQ(server.RequestsTo("/api/sync").size(), 1u);
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(session->EndedReason(), std::optional<std::string>(devserver::AuthRoutes::SessionExpired));

    // Signed out: no bearer token, and a 401 causes no refresh at all.
    EXPECT_EQ(RunTask(StatusOf(ApiClient(), Post())), 401);
    EXPECT_FALSE(server.RequestsTo("/api/sync").back().Header("Authorization").has_value());
    // Still the one refused refresh from above.
    EXPECT_EQ(auth.RefreshCalls(), 1);
}

TEST_F(AuthHeaderHandlerTest, TheHubTokenProviderRefreshesATokenAboutToExpire) {
    struct Case {
        const char* name;
        std::chrono::seconds lifetime;
        bool refreshes;
    };
    // The margin is one minute. A token with 75 s left is used as it is; one issued for 60 s has
    // at most 60 s left when it is checked, so it is renewed, as is one that expired 5 s ago.
    const Case cases[] = {
        // Well over the minute: the sign-in and the check take real time on a loaded machine.
        {"75 s left", 75s, false},
        {"60 s left", 60s, true},
        {"already expired", -5s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auth.SetAccessTokenLifetime(c.lifetime);
        ASSERT_EQ(SignIn(), AuthOutcome::Success());
        // The short lifetime is meant for the token of the sign-in alone; one issued by the
        // refresh gets 900 s.
        auth.SetAccessTokenLifetime(900s);
        const auto before = session->AccessToken();
        const int refreshes = auth.RefreshCalls();
        const auto token = RunTask(AuthSessionExtensions::GetFreshAccessTokenAsync(session));
        // The server's count runs on across the rows, so only the difference belongs to this one.
        EXPECT_EQ(auth.RefreshCalls() - refreshes, c.refreshes ? 1 : 0);
        EXPECT_EQ(token, session->AccessToken());
        EXPECT_EQ(token != before, c.refreshes);
    }

    // A refresh that ends the session gives nothing; so does a signed-out session.
    auth.SetAccessTokenLifetime(10s);
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    auth.RevokeRefreshTokens();
    // The first call tries the refresh and loses the session; the second finds no session to
    // refresh.
    EXPECT_EQ(RunTask(AuthSessionExtensions::GetFreshAccessTokenAsync(session)), std::nullopt);
    EXPECT_EQ(RunTask(AuthSessionExtensions::GetFreshAccessTokenAsync(session)), std::nullopt);
}

}  // namespace
}  // namespace tavlin::testing
