/*
 * Builds the envelopes that carry events and session updates to the service, and writes and reads
 * the scope snapshot. An envelope is a header line followed by items, each made of an item header
 * line and a line of JSON. The functions ending in Json turn structures into JSON, and those
 * ending in From rebuild them from a snapshot, with defaults for absent fields. Item payloads and
 * snapshots pass through ScrubAll just before Dump writes them, so a field added to a payload is
 * covered without further code.
 */
#include "desktop/crash/Envelope.h"

#include <QUuid>

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "desktop/crash/ReportScrubber.h"

namespace tavlin {

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

constexpr const char* sdkName = "tavlin.crash";
constexpr const char* sdkVersion = "1.0.0";

// Keys are scrubbed as well as values: a tag or data key can be built from user input too.
void ScrubAll(Json& value, const std::string& home) {
    if (value.is_string()) {
        value = ReportScrubber::Scrub(value.get<std::string>(), home);
    } else if (value.is_array()) {
        for (auto& item : value) {
            ScrubAll(item, home);
        }
    } else if (value.is_object()) {
        // Keys of a JSON object cannot be renamed in place, so the object is rebuilt. Keys that
        // scrub to the same text collapse into one entry, and the value visited last stays.
        Json scrubbed = Json::object();
        for (auto& [key, item] : value.items()) {
            ScrubAll(item, home);
            scrubbed[ReportScrubber::Scrub(key, home)] = std::move(item);
        }
        value = std::move(scrubbed);
    }
}

// Looks up the home folder once for the whole tree instead of once per string.
void ScrubAll(Json& value) { ScrubAll(value, ReportScrubber::HomeFolder()); }

// Indent -1 keeps the JSON on one line, and line breaks inside strings are written as escapes, so
// a bare newline can separate the parts of an envelope. The replace handler puts U+FFFD in place
// of invalid UTF-8, where the default handler would throw and the report would be lost.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Clock::time_point ParseTimestamp(const std::string& text) {
    std::tm utc{};
    int milliseconds = 0;
    // Six fields are enough: a time without milliseconds gets 0 for them. With fewer, as with the
    // empty text passed for an absent field, the current time is used.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &milliseconds) < 6) {
        return Clock::now();
    }
    // tm counts years from 1900 and months from 0, so 2024 becomes 124 and March becomes 2. timegm
    // then reads the fields as UTC, where mktime would shift them by the local time zone.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return Clock::from_time_t(timegm(&utc)) + std::chrono::milliseconds(milliseconds);
}

Json BreadcrumbJson(const Breadcrumb& crumb) {
    Json json = {{"timestamp", Envelope::Timestamp(crumb.Timestamp)},
                 {"type", crumb.Type.value_or("default")},
                 {"category", crumb.Category},
                 {"level", CrashLevelName(crumb.Level)}};
    if (crumb.Message) {
        json["message"] = *crumb.Message;
    }
    if (crumb.Data) {
        Json data = Json::object();
        for (const auto& [key, value] : *crumb.Data) {
            // An absent value is written as null rather than left out, so the key survives;
            // BreadcrumbFrom turns null back into an absent value.
            data[key] = value ? Json(*value) : Json(nullptr);
        }
        json["data"] = std::move(data);
    }
    return json;
}

Breadcrumb BreadcrumbFrom(const Json& json) {
    Breadcrumb crumb;
    crumb.Timestamp = ParseTimestamp(json.value("timestamp", ""));
    crumb.Type = json.value("type", "default");
    crumb.Category = json.value("category", "");
    crumb.Level = CrashLevelFromName(json.value("level", "info"));
    if (json.contains("message") && json["message"].is_string()) {
        crumb.Message = json["message"].get<std::string>();
    }
    if (json.contains("data") && json["data"].is_object()) {
        crumb.Data.emplace();
        for (const auto& [key, value] : json["data"].items()) {
            (*crumb.Data)[key] =
                value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
        }
    }
    return crumb;
}

Json SessionJson(const CrashSession& session) {
    // Counted in seconds, with fractions: 90,500 ms gives 90.5. The system clock can be set back
    // during a run, so a negative span is sent as 0.
    const auto duration = std::chrono::duration<double>(session.Timestamp - session.Started).count();
    Json json = {{"sid", session.Sid},
                 {"init", session.Init},
                 {"started", Envelope::Timestamp(session.Started)},
                 {"timestamp", Envelope::Timestamp(session.Timestamp)},
                 {"status", session.Status},
                 {"errors", session.Errors},
                 {"duration", duration < 0 ? 0.0 : duration},
                 {"attrs", {{"release", session.Release}, {"environment", session.Environment}}}};
    if (session.DistinctId) {
        json["did"] = *session.DistinctId;
    }
    return json;
}

CrashSession SessionFrom(const Json& json) {
    CrashSession session;
    session.Sid = json.value("sid", "");
    // The fallback is false although a new CrashSession starts with true: a restored session that
    // lacks the field is not announced as a new one.
    session.Init = json.value("init", false);
    session.Started = ParseTimestamp(json.value("started", ""));
    session.Timestamp = ParseTimestamp(json.value("timestamp", ""));
    session.Status = json.value("status", "ok");
    session.Errors = json.value("errors", 0);
    if (json.contains("did") && json["did"].is_string()) {
        session.DistinctId = json["did"].get<std::string>();
    }
    // Release and environment are nested under "attrs", as SessionJson writes them. The duration
    // is not read back, since it is computed from the two times whenever the session is written.
    if (json.contains("attrs") && json["attrs"].is_object()) {
        session.Release = json["attrs"].value("release", "");
        session.Environment = json["attrs"].value("environment", "");
    }
    return session;
}

Json EventJson(const CrashEvent& event) {
    Json json = {{"event_id", event.EventId},
                 {"timestamp", Envelope::Timestamp(event.Timestamp)},
                 {"platform", "native"},
                 {"level", CrashLevelName(event.Level)},
                 {"sdk", {{"name", sdkName}, {"version", sdkVersion}}}};
    if (!event.Logger.empty()) {
        json["logger"] = event.Logger;
    }
    if (!event.Release.empty()) {
        json["release"] = event.Release;
    }
    if (!event.Environment.empty()) {
        json["environment"] = event.Environment;
    }
    // Either text is enough to create the message object, and the one that is missing is left out
    // of it.
    if (event.Message || event.Formatted) {
        Json message = Json::object();
        if (event.Message) {
            message["message"] = *event.Message;
        }
        if (event.Formatted) {
            message["formatted"] = *event.Formatted;
        }
        json["message"] = std::move(message);
    }
    if (!event.Exceptions.empty()) {
        Json values = Json::array();
        for (const auto& exception : event.Exceptions) {
            Json mechanism = {{"type", exception.Mechanism}, {"handled", exception.Handled}};
            // With a signal number the exception's Type also serves as the signal's name.
            // Exceptions without one, such as those from the log sink, get no "meta".
            if (exception.Signal) {
                mechanism["meta"] = {{"signal", {{"number", *exception.Signal}, {"name", exception.Type}}}};
            }
            values.push_back({{"type", exception.Type}, {"value", exception.Value}, {"mechanism", mechanism}});
        }
        // The doubled braces make an object with the one key "values"; a single pair would make a
        // two-element array. The same holds for "user" and "breadcrumbs" below.
        json["exception"] = {{"values", values}};
    }
    if (!event.Tags.empty()) {
        json["tags"] = event.Tags;
    }
    if (!event.Extra.empty()) {
        json["extra"] = event.Extra;
    }
    // Personal data stays off: the user is the account id and nothing else.
    if (event.UserId) {
        json["user"] = {{"id", *event.UserId}};
    }
    if (!event.Breadcrumbs.empty()) {
        Json values = Json::array();
        for (const auto& crumb : event.Breadcrumbs) {
            values.push_back(BreadcrumbJson(crumb));
        }
        json["breadcrumbs"] = {{"values", values}};
    }
    return json;
}

std::string Item(const char* type, Json payload) {
    // Scrubbing can change the size of the text, so it has to come before the length is taken. The
    // length counts the bytes of the body without its closing newline; a wrong count would make a
    // reader split the envelope in the wrong place.
    ScrubAll(payload);
    const std::string body = Dump(payload);
    const Json header = {{"type", type}, {"length", body.size()}, {"content_type", "application/json"}};
    return Dump(header) + "\n" + body + "\n";
}

// The header does not pass through ScrubAll, so the DSN, which has an at sign much like an e-mail
// address, is written as given.
std::string Header(const std::string& eventId, const std::string& dsn) {
    Json header = {{"dsn", dsn}, {"sent_at", Envelope::Timestamp(Clock::now())}};
    if (!eventId.empty()) {
        header["event_id"] = eventId;
    }
    return Dump(header) + "\n";
}

}  // namespace

std::string Envelope::ForEvent(const CrashEvent& event, const std::optional<CrashSession>& session,
                               const std::string& dsn) {
    // The event's id is repeated in the header, where EventIdOf finds it without parsing the
    // items. A session update, if there is one, travels in the same envelope.
    std::string envelope = Header(event.EventId, dsn) + Item("event", EventJson(event));
    if (session) {
        envelope += Item("session", SessionJson(*session));
    }
    return envelope;
}

std::string Envelope::ForSession(const CrashSession& session, const std::string& dsn) {
    // The empty id leaves "event_id" out of the header, so EventIdOf returns an empty string for a
    // session envelope.
    return Header({}, dsn) + Item("session", SessionJson(session));
}

// Saves the context of a report but no event of its own: FromScopeSnapshot gives back an event
// without id, message or exceptions, which its caller has to fill in. The user is a plain string
// here, not the object with "id" that EventJson writes.
std::string Envelope::ScopeSnapshot(const CrashScope& scope, const CrashSession& session) {
    Json json = {{"tags", scope.Tags}, {"extra", scope.Extra}, {"session", SessionJson(session)}};
    if (scope.UserId) {
        json["user"] = *scope.UserId;
    }
    Json crumbs = Json::array();
    for (const auto& crumb : scope.Breadcrumbs) {
        crumbs.push_back(BreadcrumbJson(crumb));
    }
    json["breadcrumbs"] = std::move(crumbs);
    ScrubAll(json);
    return Dump(json);
}

std::optional<Envelope::Restored> Envelope::FromScopeSnapshot(const std::string& snapshot) {
    // With exceptions switched off, damaged or cut-off text gives a discarded value, which is not
    // an object and so ends in nullopt.
    const Json json = Json::parse(snapshot, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    Restored restored;
    // Each contains check must come before the lookup, because operator[] on a const JSON object
    // is undefined for a missing key.
    if (json.contains("session") && json["session"].is_object()) {
        restored.Session = SessionFrom(json["session"]);
        // Taken from the saved session, so the report names the release that wrote the snapshot,
        // even if a newer one is reading it.
        restored.Event.Release = restored.Session->Release;
        restored.Event.Environment = restored.Session->Environment;
    }
    if (json.contains("user") && json["user"].is_string()) {
        restored.Event.UserId = json["user"].get<std::string>();
    }
    for (const char* key : {"tags", "extra"}) {
        if (json.contains(key) && json[key].is_object()) {
            // The string_view compares the characters; comparing the two pointers with == would
            // compare addresses.
            auto& target = std::string_view(key) == "tags" ? restored.Event.Tags : restored.Event.Extra;
            for (const auto& [name, value] : json[key].items()) {
                if (value.is_string()) {
                    target[name] = value.get<std::string>();
                }
            }
        }
    }
    if (json.contains("breadcrumbs") && json["breadcrumbs"].is_array()) {
        for (const auto& crumb : json["breadcrumbs"]) {
            if (crumb.is_object()) {
                restored.Event.Breadcrumbs.push_back(BreadcrumbFrom(crumb));
            }
        }
    }
    return restored;
}

std::string Envelope::EventIdOf(const std::string& envelope) {
    // Parses the first line alone. Without a newline, find returns npos and the whole text is
    // taken; a line that is not a JSON object gives an empty id.
    const Json header = Json::parse(envelope.substr(0, envelope.find('\n')), nullptr, false);
    return header.is_object() ? header.value("event_id", "") : std::string();
}

// The Id128 form is 32 hex digits without braces or dashes.
std::string Envelope::NewId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

std::string Envelope::Timestamp(Clock::time_point time) {
    // The remainder keeps the part below a full second: 5,250 ms since the epoch gives 250 here
    // and 5 in seconds, printed as 05.250. Anything finer than a millisecond is cut off.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    const std::time_t seconds = Clock::to_time_t(time);
    std::tm utc{};
    // Fills a local struct in UTC, so threads do not share the static buffer that gmtime uses, and
    // the Z at the end of the text holds true.
    gmtime_r(&seconds, &utc);
    char text[96];  // room for any int the fields could hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds));
    return text;
}

}  // namespace tavlin
