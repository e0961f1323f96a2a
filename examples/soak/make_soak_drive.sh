#!/usr/bin/env bash
# Writes soak_drive.json: a long heavy-traffic drive in which logging is switched on and off many
# times, by "* LOG START *" and "* LOG STOP *" waypoints that the driven car passes and by scenario
# events with the plug-in's start and stop entries, ending with the end of driving.
# 100 car instances of kind 0 (logged), 10 of kind 2 and 3 objects that are not car instances,
# 30 steps per simulated second for 300 simulated seconds.
set -euo pipefail
cd "$(dirname "$0")"
source ../traffic.sh

duration=300
{
  echo '{'
  echo '  "name": "Soak: heavy traffic, logging switched on and off many times",'
  echo "  \"duration\": $duration,"
  echo '  "stepsPerSecond": 30,'
  echo '  "roads": ['
  echo '    {"name": "Motorway", "centreLine": [[0, 0], [6000, 0], [6600, 400], [12000, 400]],'
  echo '     "carriagewayWidth": 14, "lanes": 4, "longitudinalSlope": 0.01,'
  echo '     "waypoints": ['
  # Every 130 m a waypoint, alternately starting and stopping logging; now and then a start where
  # logging is already on (a restart) or a stop where it is off.
  n=0
  for d in $(seq 100 130 7900); do
    n=$((n + 1))
    command='* LOG START *'
    [ $((n % 2)) -eq 0 ] && command='* LOG STOP *'
    [ $((n % 9)) -eq 0 ] && command='* LOG START *'
    [ $((n % 13)) -eq 0 ] && command='* LOG STOP *'
    sep=,; [ "$d" -ge 7880 ] && sep=
    printf '       {"name": "WP%d", "distance": %d, "commands": ["%s"]}%s\n' "$n" "$d" "$command" "$sep"
  done
  echo '     ]},'
  echo '    {"name": "Ringroad", "centreLine": [[0, 800], [4500, 800], [9000, 1400]],'
  echo '     "carriagewayWidth": 7, "lanes": 2}'
  echo '  ],'
  echo '  "instances": ['
  for i in $(seq 1 113); do
    traffic_instance "$i"
    driven=false; [ "$i" -eq 1 ] && driven=true && speed=90 && start=0 && road=Motorway && lane=2
    kind=0; [ "$i" -gt 100 ] && kind=2
    car=true; [ "$i" -gt 110 ] && car=false && kind=0
    sep=,; [ "$i" -eq 113 ] && sep=
    printf '    {"id": %d, "kind": %d, "carInstance": %s, "driven": %s, "model": "%s", "description": "car %d", "trailer": %s,' \
      "$i" "$kind" "$car" "$driven" "$model" "$i" "$trailer"
    printf ' "road": "%s", "lane": %d, "startDistance": %d, "speedProfile": [{"time": 0, "speed": %d}, {"time": 150, "speed": %d}],' \
      "$road" "$lane" "$start" "$speed" $((speed + 10))
    printf ' "controls": [{"time": 0, "lights": ["LowBeam"], "throttle": 0.3}, {"time": 150, "lights": ["LowBeam", "BrakeLight"], "brake": 0.2}]}%s\n' \
      "$sep"
  done
  echo '  ],'
  echo '  "scenario": {"name": "Rush hour", "events": ['
  # Every 7 s a scenario event, alternately starting and stopping logging.
  n=0
  for t in $(seq 3 7 290); do
    n=$((n + 1))
    data='[0, 1]'; [ $((n % 2)) -eq 0 ] && data='[0, 0]'
    sep=,; [ "$t" -ge 284 ] && sep=
    printf '    {"time": %d.5, "name": "Event %d", "entries": [{"name": "OstrelLogPlugin.Velomark", "data": %s}]}%s\n' \
      "$t" "$n" "$data" "$sep"
  done
  echo '  ]},'
  echo '  "user": {"stopDriving": 295}'
  echo '}'
} > soak_drive.json
echo "wrote examples/soak/soak_drive.json"
