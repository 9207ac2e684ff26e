2alter table T_Bas_user rename to T_Bas_user_x
select personnelfilesid, password from T_Bas_user_x
