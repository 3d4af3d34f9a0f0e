#pragma once

namespace ce {

// systemd's notify protocol, for a program that runs as a service
// (NOTIFY_SOCKET set), through libsystemd's sd_notify, which is loaded only
// then. The message loop of the thread that calls Start is the one it
// speaks for:
//   READY=1 once that loop first waits with nothing left to do: everything
//   queued at start, the first paint included, is done;
//   WATCHDOG=1 every half of the watchdog interval systemd gives
//   (WATCHDOG_USEC), as long as the loop turns: it waits for messages, or
//   has looked for them within that half. A loop held in a handler longer
//   stops the pings, and systemd restarts the program;
//   STOPPING=1 when the program ends.
// A small thread of its own watches the loop and speaks, so that the loop
// itself never waits on the socket. Outside systemd nothing happens.
class ServiceNotifier {
public:
    static void Start();
    static void Stopping();
};

}
