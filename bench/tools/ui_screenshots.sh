#!/bin/sh
# Screenshots of every interface screen at the four phone shapes, for looking
# at a layout change and comparing two builds:
#   bench/tools/ui_screenshots.sh build/release/bin/tightspot OUT_DIR [SHAPES...]
# Files are OUT_DIR/SHAPE/SCREEN.png. Each screen is a short scenario that
# starts from a fresh save with the privacy policy accepted and some progress.
set -eu
game=$1
out=$2
shift 2
shapes=${*:-1280x720 800x360 2400x1080 720x1280}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Common start: policy accepted, coins, two modes open, some levels done.
head='set-int PolicyCheckDB 1
set-int GraphicDB 1
set-int HighScoreDB 2500
set-int CarTwoPurcahsed 1
set-int classicmodelevel 6
set-int impossiblemodeunlock 1
set-int steeringmodelock 1
set-int impossiblelevel 3
set-int FTime 1
set-int PServicesDB 1'

# name|mode:level:style (gameplay) or "menu"|commands after the start
screens='menu|menu|frames 3
menu_locked|fresh|click /Canvas/UI/PrivacyDialog/Card/AcceptBtn
settings|menu|call MenuSc.SettingBtn_Click
social|menu|call RewardVideoCheck.SocialBtn_Click
daily|fresh|click /Canvas/UI/PrivacyDialog/Card/AcceptBtn
advance-clock 24.1
call DailyRewardCheck.dayCheck
quit|menu|back-key
privacy|fresh|frames 2
locked_msg|menu|set-int classicmodelevel 1
set-int impossiblemodeunlock 0
call LevelLockCheck.UnlockLevels
click /Canvas/UI/MenuPanel/ModeRow/ChallengeBtn
levels_classic|menu|call MenuSc.ModeSelection classicmode
call MenuSc.ModeSelected
levels_challenge|menu|call MenuSc.ModeSelection impossible
call MenuSc.ModeSelected
levels_steering|menu|call MenuSc.ModeSelection SteeringParking
call MenuSc.ModeSelected
garage|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
wait 1.5
garage_buy|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
call MenuSc.RightClick_Btn
call MenuSc.RightClick_Btn
wait 1.5
upgrade|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
click /Canvas/UI/GaragePanel/CarUpgradesBtn
click /Canvas/UI/UpgradePanel/EnginePage/Stages/Stage4
wait 1
paint|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
click /Canvas/UI/GaragePanel/CustomBtnsPanel/PaintBtn
click /Canvas/UI/PaintPanel/Color3
wait 1.5
rims|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
click /Canvas/UI/GaragePanel/CustomBtnsPanel/RimsBtn
click /Canvas/UI/RimPanel/Color3
wait 1.5
plate|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
click /Canvas/UI/GaragePanel/CustomBtnsPanel/PlateBtn
click /Canvas/UI/PlatePanel/Style3
wait 1.5
suspension|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
click /Canvas/UI/GaragePanel/CustomBtnsPanel/SuspensionBtn
wait 1.5
camber|menu|click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn
click /Canvas/UI/GaragePanel/CustomBtnsPanel/CamberBtn
wait 1.5
hud_arrows|classicmode:2:0|hold gas 0.5
hud_wheel|classicmode:2:1|hold gas 0.5
hud_tilt|classicmode:2:2|hold gas 0.5
hud_joystick|impossible:2:3|hold gas 0.5
hud_steering|SteeringParking:2:0|frames 2
hud_hits|classicmode:11:0|place VehicleController -27 0.05 0 270
wait 0.3
gear 0
press gas
wait 1
release gas
wait 1
pause|classicmode:2:0|call GameManager.PauseButtonClick
frames 2
pause_levels|classicmode:2:0|call GameManager.PauseButtonClick
call GameManager.PauseLevelSelectionBtn_Click
call PauseLevelPanel.Open
frames 2
complete|classicmode:2:0|set GameManager.LevelCompleteBool true
wait 1
failed|classicmode:2:0|set GameManager.LevelFailBool true
wait 1'

for shape in $shapes; do
    mkdir -p "$out/$shape"
    echo "$screens" | awk -v RS= '{print}' > /dev/null
    # Split the table into one scenario per screen (a line with '|' starts one).
    echo "$screens" | awk -v dir="$work" -F'|' '
        NF >= 3 { n++; f = dir "/" n ".scn"; print $1 > (dir "/" n ".name"); print $2 > (dir "/" n ".where"); print $3 > f; next }
        { print >> f }'
    i=1
    while [ -f "$work/$i.scn" ]; do
        name=$(cat "$work/$i.name")
        where=$(cat "$work/$i.where")
        scn="$work/run.scn"
        printf '%s\n' "$head" > "$scn"
        if [ "$where" = fresh ]; then
            printf 'set-int PServicesDB 1\nstart 1\nframes 3\n' > "$scn"
            cat "$work/$i.scn" >> "$scn"
        elif [ "$where" = menu ]; then
            printf 'start 1\nframes 3\n' >> "$scn"
            cat "$work/$i.scn" >> "$scn"
        else
            mode=${where%%:*}
            rest=${where#*:}
            level=${rest%%:*}
            style=${rest#*:}
            printf 'set-string levelmode %s\nset-int currentlevel %s\nset-int ControlSelect %s\nstart 2\nwait 7\n' \
                "$mode" "$level" "$style" >> "$scn"
            cat "$work/$i.scn" >> "$scn"
        fi
        printf 'frames 3\nscreenshot %s\n' "$out/$shape/$name.png" >> "$scn"
        rm -rf "$work/data"
        xvfb-run -a -s "-screen 0 2400x1300x24" "$game" --window "$shape" --data-dir "$work/data" \
            --scenario "$scn" > "$work/log" 2>&1 || { echo "$shape $name failed: $(grep -v ALSA "$work/log" | head -2)"; }
        rm -f "$work/$i.scn" "$work/$i.name" "$work/$i.where"
        i=$((i + 1))
    done
done
