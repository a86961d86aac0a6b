// gloamdeep-server: runs the multiplayer service, or carries out an operator command.
#include <CLI/CLI.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <unistd.h>

#include "core/service_keys.h"
#include "operator.h"
#include "server.h"
#include "storage_url.h"

namespace {

// A signal handler may do very little; writing a volatile sig_atomic_t is allowed. The serving
// loop in main polls it.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

// Takes one line and drops the carriage return that CRLF input leaves. Blanks are kept, as they
// may belong to the password; at end of input the result is empty.
std::string readPasswordFromStdin() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    // A string of blanks alone gives an empty one. Without this return, npos would reach substr
    // and throw.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Reads KEY = VALUE lines into the options not given on the command line (flags win).
// An unknown key or a value its option refuses is an error naming the file and line.
void applyConfigFile(CLI::App& app, const std::string& path) {
    // Has to run after app.parse, because an option's count is what tells whether the command line
    // gave it.
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the configuration file " + path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string text = trim(line);
        // Only a whole line can be a comment: a ; or # after a value becomes part of that value.
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        std::string where = path + ":" + std::to_string(number) + ": ";
        // The first = divides the line, so a value may contain further ones.
        auto eq = text.find('=');
        if (eq == std::string::npos) throw std::runtime_error(where + "expected KEY = VALUE, got \"" + text + "\"");
        std::string key = trim(text.substr(0, eq)), value = trim(text.substr(eq + 1));
        // One pair of quotes is removed after trimming, which lets a value keep blanks at its
        // ends. A single quote character on its own fails the size check and stays.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // A config key inside the file is refused like an unknown one, so configuration files
        // cannot be chained.
        CLI::Option* opt = key == "config" ? nullptr : app.get_option_no_throw("--" + key);
        if (!opt) throw std::runtime_error(where + "unknown setting \"" + key + "\"");
        // add_result raises the count as well, so when a key appears on two lines the first one
        // holds and the second is skipped.
        if (opt->count() > 0) continue;
        try {
            // Parsing is over by now, so the value is added and run_callback called by hand; that
            // validates it, converts it and writes it to the bound variable.
            opt->add_result(value);
            opt->run_callback();
        } catch (const CLI::Error& e) {
            throw std::runtime_error(where + "bad value \"" + value + "\" for " + key + ": " + e.what());
        }
    }
}

// A usage error: one line naming the flag or argument, status 2.
int usageError(const std::string& message) {
    // Messages of the parser may span lines; they are flattened to keep the error on one.
    std::string line = message;
    for (char& c : line)
        if (c == '\n') c = ' ';
    std::cerr << "gloamdeep-server: " << line << " (see --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace gd::server;
    namespace keys = gloam::service_keys;
    CLI::App app{"Gloamdeep multiplayer server. Without a command it serves; with one it works on the database."};
    app.footer(
        "Admin rights (set-admin MASK): 0 removes them; any other value makes the account an administrator,\n"
        "who may ban and unban any player and sees what the game shows administrators (it checks only for\n"
        "non-zero). The mask is shown to other players as it is; use 1 unless you need to tell admins apart.");

    std::string configFile, address = "127.0.0.1", database = "gloamdeep.db", wordsFile, databasePasswordFile;
    std::uint16_t port = 7160;
    ServerConfig cfg;
    // The same two constants are handed to set-staff and show-user below, so server and commands
    // agree on where the flag is kept.
    cfg.operatorKeys = {{keys::kStaffSection, keys::kStaffKey}};
    // The options write to these two locals, which start from cfg's defaults and are copied back
    // after the configuration file has been applied. The memory is given in KiB but held in bytes:
    // 65536 becomes 67108864.
    unsigned long long argonOps = cfg.hashCost.ops;
    std::size_t argonMemKiB = cfg.hashCost.memBytes / 1024;
    // The long option names are also the keys of the configuration file, so renaming a flag breaks
    // the files that use it.
    app.add_option("--config", configFile, "configuration file: KEY = VALUE lines with the flag names below");
    // capture_default_str takes the variable's value at this moment for the help text, so a
    // default has to be set before its option is added.
    app.add_option("--address", address, "address to listen on")->capture_default_str();
    app.add_option("--port", port, "port to listen on (0 picks a free one)")->capture_default_str();
    app.add_option("--database", database,
                   "SQLite database file (its directory is created 0700), or postgresql://USER@HOST:PORT/DB")
        ->capture_default_str();
    app.add_option("--database-password-file", databasePasswordFile,
                   "file whose first line is the PostgreSQL password (else libpq's PGPASSWORD or ~/.pgpass)");
    app.add_option("--cluster", cfg.cluster,
                   "nats://HOST:PORT[,nats://HOST:PORT...]: join the other nodes of this installation");
    app.add_option("--cluster-credentials", cfg.clusterCredentials,
                   "file with the NATS user on its first line and the password on its second");
    app.add_option("--cluster-name", cfg.clusterName, "the installation's name, the prefix of its subjects")
        ->capture_default_str();
    app.add_option("--node-name", cfg.nodeName, "this node's name, unique in the installation");
    app.add_option("--trusted-proxy", cfg.trustedProxies,
                   "address of a balancer that sends the PROXY protocol (v2) header; may be repeated");
    app.add_option("--tls-cert", cfg.tlsCert, "PEM certificate chain; with --tls-key enables wss:// and https://");
    app.add_option("--tls-key", cfg.tlsKey, "PEM private key of the certificate");
    app.add_option("--game-secret", cfg.gameSecret, "secret the game client must present in its hello");
    app.add_option("--forbidden-words", wordsFile, "file with one forbidden chat word per line");
    app.add_option("--max-players", cfg.maxPlayers, "players logged in at once")->capture_default_str()->check(CLI::Range(1, 1000000));
    // Zero is allowed and closes registration: registerAccount compares with >=, and 0 accounts
    // already reach a limit of 0.
    app.add_option("--max-accounts-per-address", cfg.maxAccountsPerAddress, "registrations per remote address")
        ->capture_default_str()->check(CLI::Range(0, 1000000));
    app.add_option("--max-connections-per-address", cfg.maxConnectionsPerAddress,
                   "open connections per remote address")
        ->capture_default_str()->check(CLI::Range(1, 1000000));
    // Attempts are counted when they start and taken back on success, so what remains against this
    // limit is failures and checks still running.
    app.add_option("--login-failures-per-minute", cfg.loginFailuresPerMinute,
                   "failed logins per account and address before a lock-out")
        ->capture_default_str()->check(CLI::Range(1, 1000000));
    // A limit under 256 bytes is refused, and none may exceed kHardFrameLimit.
    app.add_option("--max-message-bytes", cfg.limits.maxMessageBytes, "largest client message")->capture_default_str()->check(CLI::Range(std::size_t{256}, gd::service::kHardFrameLimit));
    app.add_option("--max-args", cfg.limits.maxArgs, "arguments of a peer message")->capture_default_str()->check(CLI::Range(0, 1000));
    app.add_option("--max-string-bytes", cfg.limits.maxStringBytes, "longest text value")->capture_default_str()->check(CLI::Range(1, 65536));
    app.add_option("--max-values-per-player", cfg.limits.maxValuesPerPlayer, "distinct synced keys per player")
        ->capture_default_str()->check(CLI::Range(1, 100000));
    app.add_option("--chat-per-second", cfg.rates.chat.perSecond, "chat lines per second per player")
        ->capture_default_str()->check(CLI::PositiveNumber);
    app.add_option("--p2p-per-second", cfg.rates.p2p.perSecond, "peer messages per second per player")
        ->capture_default_str()->check(CLI::PositiveNumber);
    app.add_option("--min-client-version", cfg.minClientVersion, "older clients get login code 15")
        ->capture_default_str();
    app.add_option("--io-threads", cfg.ioThreads, "network threads (0: one per core, at most 8)")->capture_default_str()->check(CLI::Range(0, 256));
    app.add_option("--hash-threads", cfg.hashThreads, "password hashing threads (0: half the cores)")->capture_default_str()->check(CLI::Range(0, 256));
    app.add_option("--max-flush-delay-us", cfg.maxCoalesceMicroseconds,
                   "longest a room's positions wait to share a frame under load")
        ->capture_default_str()->check(CLI::Range(0, 1000000));
    app.add_option("--flush-frames-per-second", cfg.flushFramesPerSecond,
                   "frames a second the rooms send before their flush delay grows (0: by the network threads)")
        ->capture_default_str()->check(CLI::Range(0.0, 1e9));
    // Range includes its ends, so PositiveNumber is added to shut out 0. Fractions are fine: 0.5
    // keeps a token for 43200 seconds.
    app.add_option("--resume-token-days", cfg.resumeTokenDays, "how long a login's resume token is valid")
        ->capture_default_str()->check(CLI::Range(0.0, 3650.0) & CLI::PositiveNumber);
    app.add_option("--hello-timeout", cfg.helloTimeoutSeconds, "seconds a new connection has to say hello")
        ->capture_default_str()->check(CLI::Range(0.0, 3600.0) & CLI::PositiveNumber);
    app.add_option("--idle-timeout", cfg.idleTimeoutSeconds, "seconds of silence that drop a client")
        ->capture_default_str()->check(CLI::Range(0.0, 3600.0) & CLI::PositiveNumber);
    // The bounds are 1 MiB and 1 TiB. The shifts are done in size_t, as 1 << 40 would overflow an
    // int.
    app.add_option("--max-queued-bytes", cfg.maxTotalQueuedBytes, "bytes waiting to be sent, all clients together")
        ->capture_default_str()->check(CLI::Range(std::size_t{1} << 20, std::size_t{1} << 40));
    // From 64 KiB to 16 GiB for one client.
    app.add_option("--max-queued-bytes-per-client", cfg.maxQueuedBytes,
                   "bytes waiting to be sent to one client; past it the client is dropped")
        ->capture_default_str()->check(CLI::Range(std::size_t{64} << 10, std::size_t{1} << 34));
    // This and the next limit catch guessing spread over many pairs of account and address, which
    // the limit per pair would not see. A successful login gives back what it used of both.
    app.add_option("--hashed-logins-per-address", cfg.hashedLoginsPerAddress,
                   "password checks a minute from one address, across accounts")
        ->capture_default_str()->check(CLI::Range(1, 1000000));
    app.add_option("--hashed-logins-per-account", cfg.hashedLoginsPerAccount,
                   "password checks a minute against one account, across addresses")
        ->capture_default_str()->check(CLI::Range(1, 1000000));
    app.add_option("--max-tokens-per-account", cfg.maxTokensPerAccount, "live resume tokens kept per account")
        ->capture_default_str()->check(CLI::Range(1, 100));
    app.add_option("--argon2-ops", argonOps, "Argon2id passes")->capture_default_str()->check(CLI::Range(1ull, 1000ull));
    // The upper bound, 4 << 20 KiB, is 4 GiB.
    app.add_option("--argon2-mem-kib", argonMemKiB, "Argon2id memory in KiB")->capture_default_str()->check(CLI::Range(std::size_t{8}, std::size_t{4} << 20));

    // The subcommands share these variables. That works because at most one of them can be given
    // in a run; name also prefixes the error message at the end.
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
    createUser->add_flag("--password-stdin", passwordStdin, "read the password from standard input");
    auto* listUsers = app.add_subcommand("list-users", "list every account with its rights, logins and ban");
    auto* showUser = app.add_subcommand("show-user", "show an account: rights, staff flag, ban, last login");
    showUser->add_option("name", name)->required();
    auto* resetPassword = app.add_subcommand("reset-password", "set a new password for an account");
    resetPassword->add_option("name", name)->required();
    // The flag is required, so the reset-password branch reads standard input without testing it.
    resetPassword->add_flag("--password-stdin", passwordStdin, "read the password from standard input")->required();
    auto* deleteUser = app.add_subcommand("delete-user", "delete an account with its stores, scores and ban");
    deleteUser->add_option("name", name)->required();
    auto* setAdmin = app.add_subcommand("set-admin", "set an account's admin rights mask (see below)");
    setAdmin->add_option("name", name)->required();
    setAdmin->add_option("mask", mask)->required();
    auto* setStaff = app.add_subcommand("set-staff", std::string("set or clear the staff flag (\"") + keys::kStaffSection +
                                                         "\"/\"" + keys::kStaffKey + "\")");
    setStaff->add_option("name", name)->required();
    // Not required: set-staff with only a name uses the default of 1 and sets the flag.
    setStaff->add_option("flag", staff, "1 or 0")->capture_default_str();
    auto* ban = app.add_subcommand("ban", "ban an account");
    ban->add_option("name", name)->required();
    ban->add_option("days", days)->required();
    ban->add_option("reason", reason);
    auto* unban = app.add_subcommand("unban", "lift an account's ban");
    unban->add_option("name", name)->required();
    auto* gameStore = app.add_subcommand("set-game-store", std::string("set a game-store key, e.g. ") +
                                                               keys::kVersionSection + " \"" + keys::kVersionKey +
                                                               "\" 161");
    gameStore->add_option("section", section)->required();
    gameStore->add_option("key", key)->required();
    gameStore->add_option("value", value)->required();
    auto* lists = app.add_subcommand("create-highscore-lists", "create the lists 1860, 1861 and 1900-1903");
    std::string sqliteFile;
    auto* importSqlite = app.add_subcommand("import-sqlite",
                                            "copy an SQLite database into the empty postgresql:// --database");
    importSqlite->add_option("file", sqliteFile, "the SQLite database")->required();
    // None or one: without a subcommand the program serves, and two in one call are a usage error.
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives as a ParseError, with exit code 0; app.exit prints the help text and
        // returns the status.
        if (e.get_exit_code() == 0) return app.exit(e);   // --help
        return usageError(e.what());
    }

    try {
        // Comes before cfg, database or wordsFile is read, as the file may set any of them.
        if (!configFile.empty()) applyConfigFile(app, configFile);
        cfg.hashCost.ops = argonOps;
        cfg.hashCost.memBytes = argonMemKiB * 1024;
        if (!wordsFile.empty()) cfg.forbiddenWords = loadWordList(wordsFile);
        if (app.get_subcommands().empty()) {
            Server server;
            auto storage = openStorage(database, databasePasswordFile);
            // Stays null for an SQLite database, and is handed to start that way.
            std::unique_ptr<Directory> directory;
            if (isPostgresUrl(database)) {
                // The nodes of one database agree on who is logged in where.
                if (cfg.nodeName.empty()) {
                    // The buffer is zeroed and gethostname is given one byte less than its size,
                    // so the name ends in a NUL even when it is cut. Two nodes on one host would
                    // get the same name here and need --node-name to stay unique.
                    char host[256] = {};
                    ::gethostname(host, sizeof host - 1);
                    cfg.nodeName = host;
                }
                directory = openPgDirectory(parsePostgresUrl(database),
                                            databasePasswordFile.empty() ? "" : readPasswordFile(databasePasswordFile),
                                            cfg.nodeName);
            }
            server.start(address, port, std::move(storage), cfg, std::move(directory));
            // Installed once start has returned; until then a signal has its default effect and
            // ends the process. Afterwards it only sets gStop, which the loop notices within about
            // 100 ms, so stop runs on the main thread and not inside a handler.
            std::signal(SIGINT, onSignal);
            std::signal(SIGTERM, onSignal);
            while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            server.stop();
            return 0;
        }
        // Only init makes a database: the other commands work on the one the server serves
        // (the same default), and a missing file is a mistake to report, not a new empty one.
        bool postgres = isPostgresUrl(database);
        // The absolute path shows which file a relative name such as the default stands for in the
        // current directory.
        std::string where = postgres ? describe(parsePostgresUrl(database)) : std::filesystem::absolute(database).string();
        // Handled before the common openStorage below, since the import is given the target and
        // its password directly.
        if (importSqlite->parsed()) {
            if (!postgres) return usageError("import-sqlite copies into a postgresql:// --database");
            PgTarget target = parsePostgresUrl(database);
            std::string pw = databasePasswordFile.empty() ? std::string() : readPasswordFile(databasePasswordFile);
            // As with the operator commands, an empty string means success and anything else is
            // the error to print.
            std::string err = importSqliteInto(sqliteFile, target, pw, std::cout);
            if (!err.empty()) {
                std::cerr << "gloamdeep-server: import-sqlite: " << err << "\n";
                return 1;
            }
            return 0;
        }
        if (!postgres && !init->parsed() && !std::filesystem::exists(database)) {
            std::cerr << "gloamdeep-server: there is no database " << where
                      << " (give --database FILE, or create one with init)\n";
            return 1;
        }
        // The count is zero only if neither the command line nor the configuration file named a
        // database. The note goes to standard error, so the output of list-users can be piped
        // without it.
        if (app.count("--database") == 0) std::cerr << "gloamdeep-server: using the database " << where << "\n";
        auto db = openStorage(database, databasePasswordFile);
        // Each branch fills err from its operation and prepares done in any case; done is printed
        // only when err has stayed empty.
        std::string err, done;
        // Returns false for an unknown name too; the operation's own error then reports that. The
        // time is passed as seconds since the epoch, with fractions.
        auto banned = [&](const std::string& n) {
            auto a = db->accountByName(n);
            return a && db->activeBan(a->id, std::chrono::duration<double>(
                                                 std::chrono::system_clock::now().time_since_epoch()).count());
        };
        if (init->parsed()) {
            err = ops::init(*db);
            done = "database " + database + " ready with the highscore lists";
        } else if (createUser->parsed()) {
            // --password-stdin wins over --password, and with neither of them standard input is
            // read.
            if (password.empty() || passwordStdin) password = readPasswordFromStdin();
            err = ops::createUser(*db, name, password, email, cfg.hashCost);
            done = "created " + name;
        } else if (listUsers->parsed()) {
            // Returns here, as there is neither an error nor a closing line to print.
            std::cout << ops::listUsers(*db);
            return 0;
        } else if (showUser->parsed()) {
            std::string text = ops::showUser(*db, name, keys::kStaffSection, keys::kStaffKey);
            // An empty text is how showUser reports a missing account; setting err makes the
            // command end with status 1.
            if (text.empty()) err = "no such user";
            std::cout << text;
        } else if (resetPassword->parsed()) {
            err = ops::resetPassword(*db, name, readPasswordFromStdin(), cfg.hashCost);
            done = "the password of " + name + " is changed";
        } else if (deleteUser->parsed()) {
            err = ops::deleteUser(*db, name);
            done = "deleted " + name + " with its stores, scores and ban";
        } else if (setAdmin->parsed()) {
            err = ops::setAdmin(*db, name, mask);
            done = name + (mask ? " has admin rights " + std::to_string(mask) : " has no admin rights");
        } else if (setStaff->parsed()) {
            err = ops::setStaff(*db, name, staff != 0, keys::kStaffSection, keys::kStaffKey);
            done = name + (staff ? " is staff" : " is not staff");
        } else if (ban->parsed()) {
            err = ops::ban(*db, name, days, reason);
            // Prints 1.5 as 1.5, where std::to_string would give 1.500000.
            done = name + " is banned for " + CLI::detail::to_string(days) + " days";
        } else if (unban->parsed()) {
            // Has to be asked before unban, after which the ban is gone and the two messages could
            // not be told apart.
            bool was = banned(name);
            err = ops::unban(*db, name);
            done = was ? "the ban of " + name + " is lifted" : name + " is not banned";
        } else if (gameStore->parsed()) {
            err = ops::setGameStore(*db, section, key, value);
            done = "game store " + section + "/" + key + " = " + value;
        } else if (lists->parsed()) {
            err = ops::createHighscoreLists(*db);
            done = "highscore lists 1860, 1861 and 1900-1903 exist";
        }
        if (!err.empty()) {
            // The prefix appears only for commands that took an account name.
            std::cerr << "gloamdeep-server: " << (name.empty() ? "" : name + ": ") << err << "\n";
            return 1;
        }
        if (!done.empty()) std::cout << done << "\n";
        return 0;
    } catch (const std::exception& ex) {
        // Configuration, storage and server start report their failures by throwing and end here
        // with status 1; usage errors return 2 instead.
        std::cerr << "gloamdeep-server: " << ex.what() << "\n";
        return 1;
    }
}
