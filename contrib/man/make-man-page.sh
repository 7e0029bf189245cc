#!/bin/sh
# Writes the manual page of dumpvakt-cli from its own --help texts, so the page says what the
# program says:  make-man-page.sh PATH-TO-dumpvakt-cli VERSION OUTPUT-FILE
# The texts keep their layout (no filling); backslashes, leading dots and minus signs are escaped
# for roff.
set -eu
cli=$1 version=$2 out=$3

escape() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

section() {
  printf '.SH %s\n.nf\n' "$1"
  "$cli" $2 --help | escape
  printf '.fi\n'
}

tmp="$out.tmp"
{
  printf '.TH DUMPVAKT\\-CLI 1 "" "Dumpvakt %s" "User Commands"\n' "$version"
  printf '.SH NAME\ndumpvakt\\-cli \\- back up, restore and verify a MySQL or MariaDB database, one SQL file per table\n'
  printf '.SH SYNOPSIS\n.B dumpvakt\\-cli\n\\fIbackup\\fR|\\fIrestore\\fR|\\fIverify\\fR [\\fIOPTIONS\\fR]\n'
  section DESCRIPTION ""
  section "BACKUP" backup
  section "RESTORE" restore
  section "VERIFY" verify
  cat <<'ROFF'
.SH ENVIRONMENT
.TP
.B DUMPVAKT_PASSWORD
the database password; wins over an option file's password.
.TP
.B HOME
where \fI~/.my.cnf\fR is looked for.
.SH FILES
.TP
.I /etc/my.cnf, /etc/mysql/my.cnf, ~/.my.cnf
the client option files, groups [client], [client\-server], [client\-mariadb] and [dumpvakt\-cli]
(not read with \fB\-\-no\-defaults\fR; only the named one with \fB\-\-defaults\-file\fR).
.SH SEE ALSO
.BR mariadb\-dump (1),
.BR mariadb (1)
ROFF
} >"$tmp"
mv "$tmp" "$out"
