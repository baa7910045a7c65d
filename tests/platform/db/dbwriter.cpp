// Another user of database files, in a process of its own: runs each line of
// its standard input as SQL on every file named on its command line (BEGIN
// EXCLUSIVE holds the files locked until COMMIT) and answers each line with
// "ok" or "fail" and the message. A first argument --busy=MS sets how long a
// statement waits for a lock held elsewhere (5 s unless given).
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<sqlite3*> files;
    int busyMs = 5000;
    int first = 1;
    if (argc > 1 && std::string(argv[1]).rfind("--busy=", 0) == 0) {
        busyMs = std::stoi(std::string(argv[1]).substr(7));
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(argv[i], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::cout << "fail open " << argv[i] << std::endl;
            return 1;
        }
        sqlite3_busy_timeout(db, busyMs);
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        files.push_back(db);
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string failure;
        for (sqlite3* db : files) {
            char* message = nullptr;
            if (sqlite3_exec(db, line.c_str(), nullptr, nullptr, &message) != SQLITE_OK && failure.empty())
                failure = message ? message : "?";
            sqlite3_free(message);
        }
        std::cout << (failure.empty() ? std::string("ok") : "fail " + failure) << std::endl;
    }
    for (sqlite3* db : files)
        sqlite3_close_v2(db);
    return 0;
}
