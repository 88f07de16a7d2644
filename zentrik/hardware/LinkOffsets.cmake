# The two link-check offsets of the monitor link, shared by the host and the monitor
# programs: the host echoes a byte plus the host offset, the chip plus the chip offset.
set(ZK_HOST_ECHO_OFFSET 0x3C)
set(ZK_CHIP_ECHO_OFFSET 0x69)
set(ZK_LINK_OFFSETS_DIR ${CMAKE_BINARY_DIR}/generated CACHE INTERNAL "generated link-check offsets")
configure_file(${CMAKE_CURRENT_LIST_DIR}/LinkOffsets.h.in
  ${ZK_LINK_OFFSETS_DIR}/zentrik/hardware/LinkOffsets.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/LinkOffsets.inc.in
  ${ZK_LINK_OFFSETS_DIR}/monitor/LinkOffsets.inc @ONLY)
