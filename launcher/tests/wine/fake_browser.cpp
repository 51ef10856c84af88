// A stand-in for Edge under Wine: records its arguments, fetches the start address, every file the
// start page references and the 5-minute candle file into the folder FAKE_OUT, then exits with
// FAKE_EXIT (0 when unset). Built with mingw by check.sh; no library beyond Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string narrow(const wchar_t* w) {
  std::string out;
  for (; *w; ++w) out.push_back(*w < 128 ? static_cast<char>(*w) : '?');
  return out;
}

// GET of a path on 127.0.0.1:port; the status code and the body, or -1 on a socket failure.
int get(int port, const std::string& path, std::string& body) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return closesocket(s), -1;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  send(s, request.data(), static_cast<int>(request.size()), 0);
  std::string reply;
  char buf[65536];
  for (int n; (n = recv(s, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
  closesocket(s);
  const auto end = reply.find("\r\n\r\n");
  if (end == std::string::npos || reply.size() < 12) return -1;
  body = reply.substr(end + 4);
  return std::atoi(reply.c_str() + 9);
}

// Relative file names in src="./…" and href="./…" attributes of the start page.
std::vector<std::string> references(const std::string& page) {
  std::vector<std::string> out;
  for (const char* attr : {"src=\"./", "href=\"./"}) {
    for (auto at = page.find(attr); at != std::string::npos; at = page.find(attr, at + 1)) {
      const auto start = at + std::char_traits<char>::length(attr);
      out.push_back(page.substr(start, page.find('"', start) - start));
    }
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const char* outDir = std::getenv("FAKE_OUT");
  const std::string out = outDir ? outDir : ".";
  std::ofstream args(out + "\\args.txt", std::ios::binary);
  for (int i = 1; i < argc; ++i) args << narrow(argv[i]) << "\n";
  args.close();
  int port = 0;
  if (argc > 1) std::sscanf(narrow(argv[1]).c_str(), "--app=http://127.0.0.1:%d/", &port);
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  std::ofstream log(out + "\\fetched.txt", std::ios::binary);
  std::string page;
  const int status = get(port, "/", page);
  log << status << " /\n";
  std::ofstream(out + "\\index.html", std::ios::binary) << page;
  std::vector<std::string> files = references(page);
  files.push_back("data/btcusdt-5m.bin.gz");
  for (const std::string& name : files) {
    std::string body;
    log << get(port, "/" + name, body) << " " << name << "\n";
    std::string flat = name;
    for (char& c : flat)
      if (c == '/') c = '_';
    std::ofstream(out + "\\" + flat, std::ios::binary) << body;
  }
  const char* code = std::getenv("FAKE_EXIT");
  return code ? std::atoi(code) : 0;
}
