// SPDX-License-Identifier: GPL-3.0-or-later
// A session manager of the smallest kind (XSMP over ICE), for the tests: it
// runs a program as the one client of a session and ends the session the
// way a desktop's log-out does.
//   end_session PROGRAM [ARG...]
// The program starts with SESSION_MANAGER naming this manager. When it
// registers it gets the save of its initial state that every session
// manager asks of a new client (a SaveYourself without shut-down). SIGUSR1
// ends the session: a SaveYourself with shut-down and, 5 s after the client
// has answered, Die; so a test sees whether the client left on the save
// alone. The manager exits with the program's exit status (or 128 + the
// signal that ended it) and prints what the client did on stderr.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int g_signal_pipe[2];
volatile sig_atomic_t g_end_asked = 0;

void OnSignal(int sig) {
  if (sig == SIGUSR1) g_end_asked = 1;
  const char c = 0;
  (void)!write(g_signal_pipe[1], &c, 1);
}

Bool AcceptLocalClients(char*) { return True; }
// A client that goes away is noted where its connection is read; the
// library's own handler would end this process.
void IgnoreIoError(IceConn) {}

using Clock = std::chrono::steady_clock;

struct Client {
  SmsConn conn = nullptr;
  bool registered = false;
  bool shutting_down = false;
  int saves_done = 0;
  bool die_due = false;
  Clock::time_point die_at;
};
Client g_client;

Status RegisterClient(SmsConn conn, SmPointer, char* previous_id) {
  char* id = previous_id ? previous_id : SmsGenerateClientID(conn);
  SmsRegisterClientReply(conn, id);
  std::free(id);
  if (!previous_id) {
    // What a session manager asks of a client it has just taken in: save
    // your initial state, no shut-down, no interaction.
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
  }
  g_client.registered = true;
  std::fprintf(stderr, "end_session: client registered\n");
  return 1;
}
void InteractRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
  ++g_client.saves_done;
  std::fprintf(stderr, "end_session: save %d done (%s)\n", g_client.saves_done,
               success ? "success" : "failure");
  if (g_client.shutting_down) {
    g_client.die_due = true;
    g_client.die_at = Clock::now() + std::chrono::seconds(5);
  } else {
    SmsSaveComplete(conn);
  }
}
void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  if (g_client.conn == conn) g_client.conn = nullptr;
  std::fprintf(stderr, "end_session: client closed its connection\n");
}
void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
  std::free(props);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}
void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
  g_client.conn = conn;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  cb->register_client.callback = RegisterClient;
  cb->interact_request.callback = InteractRequest;
  cb->interact_done.callback = InteractDone;
  cb->save_yourself_request.callback = SaveYourselfRequest;
  cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
  cb->save_yourself_done.callback = SaveYourselfDone;
  cb->close_connection.callback = CloseConnection;
  cb->set_properties.callback = SetProperties;
  cb->delete_properties.callback = DeleteProperties;
  cb->get_properties.callback = GetProperties;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: end_session PROGRAM [ARG...]\n");
    return 2;
  }
  char error[256] = {};
  IceSetIOErrorHandler(IgnoreIoError);
  if (!SmsInitialize("tickwell-tests", "1.0", NewClient, nullptr, AcceptLocalClients, sizeof error,
                     error)) {
    std::fprintf(stderr, "end_session: %s\n", error);
    return 2;
  }
  int listen_count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&listen_count, &listeners, sizeof error, error)) {
    std::fprintf(stderr, "end_session: %s\n", error);
    return 2;
  }
  for (int i = 0; i < listen_count; ++i) IceSetHostBasedAuthProc(listeners[i], AcceptLocalClients);
  char* ids = IceComposeNetworkIdList(listen_count, listeners);
  setenv("SESSION_MANAGER", ids, 1);
  std::free(ids);

  if (pipe(g_signal_pipe) != 0) return 2;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGUSR1, &sa, nullptr);
  sigaction(SIGCHLD, &sa, nullptr);

  const pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < listen_count; ++i) close(IceGetListenConnectionNumber(listeners[i]));
    execvp(argv[1], argv + 1);
    std::perror("end_session: exec");
    _exit(127);
  }

  std::vector<IceConn> connections;
  bool end_sent = false;
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (g_end_asked && !end_sent && g_client.conn && g_client.registered) {
      g_client.shutting_down = true;
      SmsSaveYourself(g_client.conn, SmSaveBoth, True, SmInteractStyleNone, False);
      end_sent = true;
      std::fprintf(stderr, "end_session: the session ends\n");
    }
    std::vector<pollfd> fds;
    fds.push_back({g_signal_pipe[0], POLLIN, 0});
    for (int i = 0; i < listen_count; ++i)
      fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    for (IceConn c : connections) fds.push_back({IceConnectionNumber(c), POLLIN, 0});
    int timeout_ms = -1;
    if (g_client.die_due && g_client.conn) {
      const auto left = g_client.die_at - Clock::now();
      timeout_ms = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
      if (timeout_ms == 0) {
        SmsDie(g_client.conn);
        g_client.die_due = false;
        std::fprintf(stderr, "end_session: Die sent\n");
        continue;
      }
    }
    if (poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      char drain[16];
      (void)!read(g_signal_pipe[0], drain, sizeof drain);
    }
    for (int i = 0; i < listen_count; ++i) {
      if (!(fds[1 + i].revents & POLLIN)) continue;
      IceAcceptStatus accepted;
      if (IceConn c = IceAcceptConnection(listeners[i], &accepted)) connections.push_back(c);
    }
    for (std::size_t k = 0; k < connections.size(); ++k) {
      if (!(fds[1 + listen_count + k].revents & (POLLIN | POLLHUP))) continue;
      IceConn c = connections[k];
      const IceProcessMessagesStatus s = IceProcessMessages(c, nullptr, nullptr);
      if (s == IceProcessMessagesIOError || IceConnectionStatus(c) == IceConnectRejected) {
        IceSetShutdownNegotiation(c, False);
        IceCloseConnection(c);
        connections[k] = nullptr;
      } else if (s == IceProcessMessagesConnectionClosed) {
        connections[k] = nullptr;
      }
    }
    std::erase(connections, nullptr);
  }
  IceFreeListenObjs(listen_count, listeners);
  std::fprintf(stderr, "end_session: %d saves answered\n", g_client.saves_done);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
