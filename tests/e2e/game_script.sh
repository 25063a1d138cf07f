# Sourced by the e2e shell tests. game_script NAME prints a headless script: one game of
# board 0042 whose score makes the table, stored under the name NAME.
game_script() {
  cat <<SCRIPT
key x
wait 2
key b
type 0042
key enter p
wait 3000
key m
wait 2
type $1
key enter
wait 300
key enter
wait 2
key q
SCRIPT
}
