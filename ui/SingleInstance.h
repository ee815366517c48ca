#pragma once
// The running TurnleafMaker's side of the single-instance channel (ui/logic/InstanceChannel.h): it
// takes over the listening socket of the instance lock, reads what a later start sends, answers, and
// hands the arguments on. Arguments that arrive before anyone takes them are kept until a receiver
// is set, so a second start during start-up is not lost.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;

class TInstanceServer : public QObject {
 public:
  using Receiver = std::function<void(const std::vector<std::string>& args)>;

  // listeningSocket: TInstanceLock::TakeSocket(); the server owns it from here.
  explicit TInstanceServer(int listeningSocket, QObject* parent = nullptr);
  ~TInstanceServer() override;

  bool Listening() const;
  // Called in the event loop for each message; messages kept so far are handed over at once.
  void SetReceiver(Receiver receiver);

 private:
  void Accept();
  void Deliver(std::vector<std::string> args);

  QLocalServer* server_;
  Receiver receiver_;
  std::vector<std::vector<std::string>> pending_;
};
