#include "dump/restore/group_journal.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace dumpvakt {

void GroupJournal::Add(std::string_view sql) {
    // Memory while it is below its bound (the statement that crosses it too, as a group's last
    // statement usually does); a statement larger than the bound itself is not copied into memory
    // while the file can take it.
    const bool memoryFits = memoryText_.size() < memoryBytes_ && sql.size() <= memoryBytes_;
    const bool toFile = !memoryFits && spilling_ && (file_ || OpenFile()) && WriteToFile(sql);
    if (toFile) {
        records_.push_back({fileBytes_, sql.size(), true});
        fileBytes_ += sql.size();
        return;
    }
    // Memory never needs more room than its bound plus one statement (more only when the file
    // cannot be used): grow to that at most, not to twice what it held.
    const std::size_t need = memoryText_.size() + sql.size();
    if (need > memoryText_.capacity())
        memoryText_.reserve(std::max(need, std::min(2 * memoryText_.capacity(), memoryBytes_ + sql.size())));
    records_.push_back({memoryText_.size(), sql.size(), false});
    memoryText_.append(sql);
}

void GroupJournal::Clear() {
    records_.clear();
    memoryText_.clear();
    // The file's room is given back with its descriptor; the next group starts a new one.
    file_.Reset();
    fileBytes_ = 0;
}

GroupJournal GroupJournal::Take() {
    GroupJournal taken(memoryBytes_, fileRoomBytes_);
    taken.memoryText_ = std::move(memoryText_);
    taken.records_ = std::move(records_);
    taken.file_ = std::move(file_);
    taken.fileBytes_ = fileBytes_;
    taken.spilling_ = spilling_;
    Clear();
    return taken;
}

bool GroupJournal::OpenFile() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    int fd = error ? -1 : Files().OpenAt(AT_FDCWD, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // A group that would fill the temporary folder's disk stays in memory instead: other
        // programs need that room more than this restore needs its speed.
        struct statvfs room {};
        if (::fstatvfs(fd, &room) != 0 ||
            static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize < fileRoomBytes_) {
            Files().Close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        spilling_ = false;
        return false;
    }
    file_.Reset(fd);
    fileBytes_ = 0;
    return true;
}

bool GroupJournal::WriteToFile(std::string_view sql) {
    // Every statement is written at the file's end, where the last one ended.
    std::size_t done = 0;
    while (done < sql.size()) {
        const ssize_t n = Files().Write(file_.get(), sql.data() + done, sql.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // What the file held stays readable; nothing more goes there. The statement's own
            // bytes written so far lie past fileBytes_, where no record points.
            spilling_ = false;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool GroupJournal::Reader::Next(std::string_view& sql) {
    if (next_ >= journal_.records_.size()) return false;
    const Record& record = journal_.records_[next_++];
    if (!record.inFile) {
        sql = std::string_view(journal_.memoryText_).substr(record.at, record.bytes);
        return true;
    }
    buffer_.resize(record.bytes);
    std::size_t done = 0;
    while (done < record.bytes) {
        const ssize_t n = Files().ReadAt(journal_.file_.get(), buffer_.data() + done, record.bytes - done,
                                         static_cast<off_t>(record.at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::system_error(n < 0 ? errno : EIO, std::generic_category(),
                                    "reading back the statements of a transaction to run them again");
        done += static_cast<std::size_t>(n);
    }
    sql = buffer_;
    return true;
}

}  // namespace dumpvakt
