// One secret-store command in a process of its own, for the tests of secrets kept between runs:
//   orvale_secret_command NAME      (NAME: store_secret, read_secret or delete_secret)
// reads the arguments as one JSON object on standard input ({"key":...,"value":...}) and prints
// one line, {"ok":REPLY} or {"error":"TEXT"}. The arguments travel on standard input so that
// any text reaches the command unchanged, whatever the command line's quoting rules.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/secrets.hpp"
#include "shell/secret/platform_store.hpp"

int main(int argc, char** argv) {
  using namespace orvale;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc != 2) {
    std::fputs("usage: orvale_secret_command NAME < ARGS-JSON\n", stderr);
    return 2;
  }
  const std::string name = argv[1];
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const auto args = nlohmann::json::parse(input, nullptr, false);
  if (args.is_discarded() || !args.is_object() || !args.contains("key") || !args["key"].is_string()) {
    std::fputs("orvale_secret_command: the arguments need a text \"key\"\n", stderr);
    return 2;
  }
  const std::string key = args["key"];
  auto store = shell::make_platform_secret_store();
  result<nlohmann::ordered_json> reply = make_error("unknown command " + name);
  if (name == "store_secret") {
    if (!args.contains("value") || !args["value"].is_string()) {
      std::fputs("orvale_secret_command: store_secret needs a text \"value\"\n", stderr);
      return 2;
    }
    reply = commands::store_secret(*store, key, args["value"].get<std::string>());
  } else if (name == "read_secret") {
    reply = commands::read_secret(*store, key);
  } else if (name == "delete_secret") {
    reply = commands::delete_secret(*store, key);
  }
  const std::string line = reply ? "{\"ok\":" + reply.value().dump() + "}\n"
                                 : "{\"error\":" + nlohmann::json(reply.error_text()).dump() + "}\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}
