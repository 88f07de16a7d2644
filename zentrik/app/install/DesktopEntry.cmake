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
  # Both keys are strings first: backslashes doubled; Exec writes '%' as "%%".
  string(REPLACE "\\" "\\\\" ZK_EXEC "${exec}")
  string(REPLACE "%" "%%" ZK_EXEC "${ZK_EXEC}")
  string(REPLACE "\\" "\\\\" ZK_TRY_EXEC "${program}")
  configure_file("${template}" "${out}" @ONLY)
endfunction()
