# Turns the text of `tarvelin-check --help` into the manual page tarvelin-check(1), so that the page and the
# option list cannot drift apart: the page is made from the program's own text at every build.
# Input: the --help text. Variables: version (the program's version).
# The text's shape: a usage line, a line of description, options indented by two blanks ("  --name ARG
# text"), their continuation lines indented further, a line ending in ":" opening a group of options, and
# free paragraphs (exit statuses, the suggestion command's usage line).

# Text safe for roff: backslashes doubled, minus signs as such, and a leading dot or quote kept literal.
function roff(text) {
  gsub(/\\/, "\\e", text)
  gsub(/-/, "\\-", text)
  if (text ~ /^[.']/) text = "\\&" text
  return text
}

# Splits an option line into its names with arguments and its text: the text starts after the first run of
# two or more blanks that follows the names.
function option(line,    body, split_at) {
  body = substr(line, 3)
  split_at = match(body, /  +/)
  if (split_at == 0) {
    print ".TP"
    print ".B " roff(body)
    return
  }
  print ".TP"
  print ".B " roff(substr(body, 1, split_at - 1))
  print roff(substr(body, split_at + RLENGTH))
}

BEGIN {
  print ".TH TARVELIN\\-CHECK 1 \"\" \"tarvelin\\-check " roff(version) "\" \"Тарвелин\""
  state = "start"
}

NR == 1 {
  sub(/^[^:]*: */, "")
  usage = $0
  next
}

NR == 2 {
  print ".SH NAME"
  print "tarvelin\\-check \\- " roff($0)
  print ".SH SYNOPSIS"
  print roff(usage)
  print ".SH OPTIONS"
  next
}

/^$/ { paragraph = 1; next }

/^  -/ { option($0); paragraph = 0; next }

# A continuation keeps its own line, as in --help.
/^      +[^ ]/ { sub(/^ +/, ""); print ".br"; print roff($0); next }

# A group heading ("Режим tolerance:") or a paragraph that opens with a caption and a colon.
{
  line = $0
  if (paragraph && line ~ /^[^ ][^:]*:$/) {
    print ".SS " roff(substr(line, 1, length(line) - 1))
  } else if (paragraph && match(line, /^[^ ][^:]*: /)) {
    print ".SS " roff(substr(line, 1, RLENGTH - 2))
    print roff(substr(line, RLENGTH + 1))
  } else {
    if (paragraph) print ".PP"
    print roff(line)
  }
  paragraph = 0
}
