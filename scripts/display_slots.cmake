# vt_display_slots_for(<cores> <out>): how many window tests run at once on <cores> cores: one per
# two cores, as each test's software renderer has two threads, two at least and four at most, the
# most that whole runs were checked with.
function(vt_display_slots_for cores out)
  math(EXPR slots "${cores} / 2")
  if(slots LESS 2)
    set(slots 2)
  elseif(slots GREATER 4)
    set(slots 4)
  endif()
  set(${out} ${slots} PARENT_SCOPE)
endfunction()
