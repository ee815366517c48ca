/*
 * Takes argument lists from later starts over a local socket and hands them to the receiver. Every
 * accepted connection collects its bytes in a buffer of its own until DecodeArguments finds the
 * message complete or invalid. A complete one is acknowledged and then delivered; before
 * SetReceiver has been called, delivery means waiting in pending_.
 */
#include "ui/SingleInstance.h"

#include <unistd.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include "model/NymLog.h"
#include "ui/logic/InstanceChannel.h"

namespace {
// A start that connects and then sends nothing is dropped after this long.
constexpr int kClientTimeoutMs = 5000;
}  // namespace

TInstanceServer::TInstanceServer(int listeningSocket, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
  // A negative socket means there is nothing to listen on. After that, or after a failed listen,
  // Listening() returns false.
  if (listeningSocket >= 0 && !server_->listen(listeningSocket)) {
    WriteLog("[SingleInstance]: Error: " + server_->errorString().toStdString());
    ::close(listeningSocket);
  }
  connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listening() const { return server_->isListening(); }

void TInstanceServer::SetReceiver(Receiver receiver) {
  receiver_ = std::move(receiver);
  std::vector<std::vector<std::string>> pending;
  // The kept lists are moved out before the first call, so a receiver that leads back into this
  // class cannot disturb the loop.
  pending.swap(pending_);
  for (auto& args : pending) Deliver(std::move(args));
}

void TInstanceServer::Accept() {
  // Takes all waiting connections, since several may have queued up.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!PeerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
      WriteLog("[SingleInstance]: a connection from another user was refused");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto buffer = std::make_shared<std::string>();
    // The time runs from the connection, not from the last byte. With the socket as context the
    // timer ends with it.
    QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      const QByteArray bytes = socket->readAll();
      // A message may arrive in pieces; the shared buffer lives as long as this handler.
      buffer->append(bytes.constData(), static_cast<size_t>(bytes.size()));
      std::vector<std::string> args;
      switch (DecodeArguments(*buffer, args)) {
        case TDecodeResult::NeedMore:
          return;
        case TDecodeResult::Invalid:
          WriteLog("[SingleInstance]: a start sent a message that is not understood");
          socket->abort();
          return;
        case TDecodeResult::Complete:
          // The acknowledging byte goes out before delivery, so the other start need not wait for
          // the receiver's work.
          socket->write("\x01", 1);
          socket->flush();
          socket->disconnectFromServer();
          Deliver(std::move(args));
          return;
      }
    });
  }
}

void TInstanceServer::Deliver(std::vector<std::string> args) {
  if (!receiver_) {
    // Only a handful of starts can happen before the window exists; a flood is not kept.
    if (pending_.size() < 16) pending_.push_back(std::move(args));
    return;
  }
  receiver_(args);
}
