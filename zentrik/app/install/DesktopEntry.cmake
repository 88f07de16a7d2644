# Text as a desktop entry's string value: backslashes doubled, a line end (which would start a
# key of its own) or a tab written as its escape.
function(zk_desktop_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes the desktop entry Template to Out for Program: Exec quoted where the desktop entry
# rules ask for it (as Dokrano quotes its own), TryExec as a plain string value.
function(zk_write_desktop_entry template out program)
  if(program MATCHES "^[A-Za-z0-9/._+-]+$")
    set(exec "${program}")
  else()
    # Inside double quotes '"', '`', '$' and '\' take a backslash.
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${program}")
    set(exec "\"${exec}\"")
  endif()
  # Both keys are strings first; Exec writes '%' as "%%".
  zk_desktop_string("${exec}" ZK_EXEC)
  string(REPLACE "%" "%%" ZK_EXEC "${ZK_EXEC}")
  zk_desktop_string("${program}" ZK_TRY_EXEC)
  configure_file("${template}" "${out}" @ONLY)
endfunction()
