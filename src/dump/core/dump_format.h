// Fixed lines and names of the dump file format that the writer, the check for a script's end and
// the restore side all rely on; kept apart so none of them needs another's headers for them.
#pragma once

namespace dumpvakt {

// The session time zone the writer reads TIMESTAMP values in and every file sets in its opening
// lines (an offset, not a zone name: a server without time-zone tables refuses names).
inline constexpr const char* kFileTimeZone = "+00:00";
// The last line of every dump file; a file without it is not complete.
inline constexpr const char* kLastLine = "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;";

// The file of a backup folder that holds the database's stored routines and events (with ".zst"
// after it when the folder's files are compressed). No table's file can have this name: a table's
// file name begins with "@" only for the four-digit escape of a character ("@0040" for "@").
inline constexpr const char* kRoutinesFileName = "@routines.sql";

}  // namespace dumpvakt
