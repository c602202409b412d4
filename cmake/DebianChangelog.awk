# CHANGELOG.md in Debian's changelog format, for the package's
# usr/share/doc/veltrix/changelog.gz:
#   awk -v package=veltrix -v version=0.1.0 -v date="Thu, 24 Dec 2026 12:00:00 +0000" \
#       -v maintainer="NAME <ADDRESS>" -f DebianChangelog.awk CHANGELOG.md
# "## Unreleased" becomes an entry for `version` dated `date`; "## 0.1.0 -
# 2026-12-24" an entry for 0.1.0 of that day. Each "- " item becomes a "  * "
# change and each indented "- " item a "    - " one, both rewrapped to fit
# 78 columns; text outside the entries is left out.

function flush_item(    words, n, i, line, indent) {
  if (item == "") return
  n = split(item, words, /[ \t]+/)
  line = marker
  indent = sprintf("%" length(marker) "s", "")
  for (i = 1; i <= n; i++) {
    if (words[i] == "") continue
    if (line != marker && line != indent && length(line) + 1 + length(words[i]) > 78) {
      print line
      line = indent
    }
    line = (line == marker || line == indent) ? line words[i] : line " " words[i]
  }
  print line
  item = ""
  changes++
}

function close_entry() {
  flush_item()
  if (!open) return
  if (changes == 0) print "  * No user-visible changes."
  print ""
  print " -- " maintainer "  " entry_date
  open = 0
}

function day(iso,    command, result) {
  command = "date -u -R -d " iso
  command | getline result
  close(command)
  return result
}

/^## / {
  close_entry()
  heading = substr($0, 4)
  if (heading ~ /^Unreleased/) {
    entry_version = version
    entry_date = date
  } else {
    entry_version = heading
    sub(/[ \t].*/, "", entry_version)
    entry_date = date
    if (match(heading, /[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/))
      entry_date = day(substr(heading, RSTART, RLENGTH))
  }
  if (entries++) print ""
  print package " (" entry_version ") unstable; urgency=medium"
  print ""
  open = 1
  changes = 0
  next
}

!open { next }

/^- / { flush_item(); marker = "  * "; item = substr($0, 3); next }
/^[ \t]+[-*] / { flush_item(); marker = "    - "; item = $0; sub(/^[ \t]+[-*] /, "", item); next }
/^[ \t]*$/ { flush_item(); next }
{ if (item == "") marker = "  * "; item = item " " $0 }

END { close_entry() }
