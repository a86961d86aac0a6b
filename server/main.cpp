// gloamdeep-server: runs the multiplayer service, or carries out an operator command.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <thread>

#include "operator.h"
#include "server.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

std::string readPasswordFromStdin() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace gd::server;
    CLI::App app{"Gloamdeep multiplayer server"};
    app.set_config("--config", "", "configuration file (INI or TOML)");

    std::string address = "127.0.0.1", database = "gloamdeep.db", wordsFile;
    std::uint16_t port = 7160;
    ServerConfig cfg;
    unsigned long long argonOps = cfg.hashCost.ops;
    std::size_t argonMemKiB = cfg.hashCost.memBytes / 1024;
    app.add_option("--address", address, "address to listen on")->capture_default_str();
    app.add_option("--port", port, "port to listen on (0 picks a free one)")->capture_default_str();
    app.add_option("--database", database, "SQLite database file")->capture_default_str();
    app.add_option("--tls-cert", cfg.tlsCert, "PEM certificate chain; enables TLS");
    app.add_option("--tls-key", cfg.tlsKey, "PEM private key");
    app.add_option("--game-secret", cfg.gameSecret, "secret the game client must present");
    app.add_option("--forbidden-words", wordsFile, "file with one forbidden word per line");
    app.add_option("--max-players", cfg.maxPlayers)->capture_default_str();
    app.add_option("--max-accounts-per-address", cfg.maxAccountsPerAddress)->capture_default_str();
    app.add_option("--login-failures-per-minute", cfg.loginFailuresPerMinute)->capture_default_str();
    app.add_option("--max-message-bytes", cfg.limits.maxMessageBytes)->capture_default_str();
    app.add_option("--max-args", cfg.limits.maxArgs)->capture_default_str();
    app.add_option("--max-string-bytes", cfg.limits.maxStringBytes)->capture_default_str();
    app.add_option("--max-values-per-player", cfg.limits.maxValuesPerPlayer)->capture_default_str();
    app.add_option("--chat-per-second", cfg.rates.chat.perSecond)->capture_default_str();
    app.add_option("--p2p-per-second", cfg.rates.p2p.perSecond)->capture_default_str();
    app.add_option("--min-client-version", cfg.minClientVersion)->capture_default_str();
    app.add_option("--io-threads", cfg.ioThreads)->capture_default_str();
    app.add_option("--argon2-ops", argonOps, "Argon2id passes")->capture_default_str();
    app.add_option("--argon2-mem-kib", argonMemKiB, "Argon2id memory in KiB")->capture_default_str();

    std::string name, password, email, section, key, value, reason;
    std::int64_t mask = 0;
    int staff = 1;
    double days = 1;
    bool passwordStdin = false;
    auto* init = app.add_subcommand("init", "prepare a new installation (schema and highscore lists)");
    auto* createUser = app.add_subcommand("create-user", "create an account");
    createUser->add_option("name", name)->required();
    createUser->add_option("--password", password, "password (else read from standard input)");
    createUser->add_option("--email", email);
    createUser->add_flag("--password-stdin", passwordStdin);
    auto* setAdmin = app.add_subcommand("set-admin", "set an account's admin rights mask");
    setAdmin->add_option("name", name)->required();
    setAdmin->add_option("mask", mask)->required();
    auto* setStaff = app.add_subcommand("set-staff", "set or clear the staff flag (\"Basic Stat\"/\"Team\")");
    setStaff->add_option("name", name)->required();
    setStaff->add_option("flag", staff, "1 or 0")->capture_default_str();
    auto* ban = app.add_subcommand("ban", "ban an account");
    ban->add_option("name", name)->required();
    ban->add_option("days", days)->required();
    ban->add_option("reason", reason);
    auto* unban = app.add_subcommand("unban", "lift an account's ban");
    unban->add_option("name", name)->required();
    auto* gameStore = app.add_subcommand("set-game-store", "set a game-store key, e.g. Information \"ZOV Version\" 161");
    gameStore->add_option("section", section)->required();
    gameStore->add_option("key", key)->required();
    gameStore->add_option("value", value)->required();
    auto* lists = app.add_subcommand("create-highscore-lists", "create the lists 1860, 1861 and 1900-1903");
    app.require_subcommand(0, 1);

    CLI11_PARSE(app, argc, argv);
    cfg.hashCost.ops = argonOps;
    cfg.hashCost.memBytes = argonMemKiB * 1024;

    try {
        if (!wordsFile.empty()) cfg.forbiddenWords = loadWordList(wordsFile);
        if (app.get_subcommands().empty()) {
            Server server;
            server.start(address, port, database, cfg);
            std::signal(SIGINT, onSignal);
            std::signal(SIGTERM, onSignal);
            while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            server.stop();
            return 0;
        }
        auto db = openSqlite(database);
        std::string err;
        if (init->parsed()) err = ops::init(*db);
        else if (createUser->parsed()) {
            if (password.empty() || passwordStdin) password = readPasswordFromStdin();
            err = ops::createUser(*db, name, password, email, cfg.hashCost);
        } else if (setAdmin->parsed()) err = ops::setAdmin(*db, name, mask);
        else if (setStaff->parsed()) err = ops::setStaff(*db, name, staff != 0);
        else if (ban->parsed()) err = ops::ban(*db, name, days, reason);
        else if (unban->parsed()) err = ops::unban(*db, name);
        else if (gameStore->parsed()) err = ops::setGameStore(*db, section, key, value);
        else if (lists->parsed()) err = ops::createHighscoreLists(*db);
        if (!err.empty()) {
            std::cerr << "gloamdeep-server: " << err << "\n";
            return 1;
        }
        std::cout << "done\n";
        return 0;
    } catch (const std::exception& ex) {
        std::cerr << "gloamdeep-server: " << ex.what() << "\n";
        return 1;
    }
}
