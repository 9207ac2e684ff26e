-- The imaging connector QelImaging (libQelImaging.so in the program folder): the host asks
-- it for pictures from a local folder (source "本地目录") or a capture card. Its group row
-- "影像设备" and the connector row; param is the scrambled record
-- 编号:8,名称:影像采集工作站,文件:QelImaging.dll,类型:1,报销:0,负担:0,自负:0
-- (type 1: not a payment type). A workstation enables it by number 8 in [user] "Connector".
insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (3, 0, '影像设备', 0, '', '图片采集与影像类接口'),
  (16, 3, '影像采集工作站', 1, 'WlctTqL3iYRXWJ4tOXeRJ0ibHCQwFu67B03WsWSJrAFI2oTb0oKvgowvi1IW0csp3ueudAEWWgARQALmiiPtagYtYcsZBiPtdAp=', '本地目录与采集卡的图片，库 libQelImaging.so');
