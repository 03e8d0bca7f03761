#pragma once
// Cutting one client connection off without an answer: how an outage looks on a server that must
// keep answering its admin API on the same port. The server library hands its handlers no socket,
// so the socket is found by its two endpoints among the process's descriptors.

#include <string>

namespace vesk::emulator {

/// Resets the TCP connection between local port `localPort` and the client at
/// `remoteAddr`:`remotePort`: the peer sees the connection die with no reply. The socket stays
/// open for its owner, which then fails to write and closes it. False when no such socket exists.
bool DropConnection(int localPort, const std::string& remoteAddr, int remotePort);

/// The descriptor of the connection between `localPort` and `remoteAddr`:`remotePort`; -1 when
/// there is none. It stays valid while the request on it is being handled.
int FindConnection(int localPort, const std::string& remoteAddr, int remotePort);

/// True once the client of connection `fd` has closed its end or the connection has failed.
bool PeerClosed(int fd);

/// Ends every accepted connection on `localPort` (a clean shutdown, not a reset), so that threads
/// waiting on idle keep-alive connections return at once when the server stops.
void CloseConnections(int localPort);

/// Stops reading the connection between `localPort` and `remoteAddr`:`remotePort`: the answer
/// being written still goes out, then the server sees the end of the request stream and closes it.
/// For a request whose body was refused half-way: what follows cannot be taken for a next request.
bool EndReading(int localPort, const std::string& remoteAddr, int remotePort);

}  // namespace vesk::emulator
