#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <chrono>
#include <utility>

namespace tavlin::devserver {

// What a route does with a request. By default a 200 with an empty JSON body.
struct ScriptedResponse {
    enum class Encoding { Identity, Gzip, Deflate };

    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json; charset=utf-8";  // empty: no Content-Type header
    QList<QPair<QByteArray, QByteArray>> Headers;                // extra header fields (Location, ...)
    Encoding BodyEncoding = Encoding::Identity;  // the body is sent compressed, with its Content-Encoding
    std::chrono::milliseconds Delay{0};          // wait this long before answering
    bool Hang = false;                           // never answer; the connection stays open
    bool Drop = false;                           // close the connection without an answer
    // Send the status line, the headers and half the body, then close the connection.
    bool DropMidBody = false;

    static ScriptedResponse Json(QByteArray body, int status = 200) {
        ScriptedResponse response;
        response.Status = status;
        response.Body = std::move(body);
        return response;
    }
    static ScriptedResponse WithStatus(int status) {
        ScriptedResponse response;
        response.Status = status;
        response.ContentType.clear();
        return response;
    }
    // The server's refusal body: {"error":"<text>"}.
    static ScriptedResponse Error(int status, const QByteArray& text) {
        return Json("{\"error\":\"" + text + "\"}", status);
    }
    static ScriptedResponse Hanging() {
        ScriptedResponse response;
        response.Hang = true;
        return response;
    }
    static ScriptedResponse Dropped() {
        ScriptedResponse response;
        response.Drop = true;
        return response;
    }
    static ScriptedResponse Redirect(int status, const QByteArray& location) {
        ScriptedResponse response = WithStatus(status);
        response.Headers.append({"Location", location});
        return response;
    }
};

}  // namespace tavlin::devserver
